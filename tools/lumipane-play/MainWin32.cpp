// lumipane-play for Windows: the arguments arrive as UTF-16 whatever the system's
// code page (wmain) and go on as UTF-8, as every path in the player is.

#include "PlayCommand.h"
#include "Win32Strings.h"

#include <windows.h>

#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The console draws the escape sequences of the animated frames only when asked
// to; a console that cannot is no terminal for the player.
bool enableTerminal(std::FILE* stream) {
    if (_isatty(_fileno(stream)) == 0)
        return false;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// An environment variable in UTF-8; empty when unset.
std::string environment(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? lumipane::play::utf8FromWide(value, wcslen(value)) : std::string();
}

// The VST 3 folder the setup program installed the plug-in into, as its uninstall
// entry records it; empty when LUMIPANE was not installed that way.
std::string recordedVst3Folder() {
    HKEY key = nullptr;
    // The setup program is 64-bit and writes the 64-bit view of the registry.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\LUMIPANE", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return {};
    std::wstring folder(32768, L'\0');
    DWORD bytes = DWORD(folder.size() * sizeof(wchar_t));
    const LSTATUS status =
        RegGetValueW(key, nullptr, L"Vst3Folder", RRF_RT_REG_SZ, nullptr, folder.data(), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return {};
    folder.resize(wcsnlen(folder.c_str(), bytes / sizeof(wchar_t)));
    return lumipane::play::utf8FromWide(folder);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    using lumipane::play::utf8FromWide;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(utf8FromWide(argv[i], wcslen(argv[i])));
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), DWORD(self.size())));
    const std::string programPath = utf8FromWide(self);

    // The frames' block characters are UTF-8.
    SetConsoleOutputCP(CP_UTF8);
    lumipane::play::PlayStreams streams;
    streams.outIsTerminal = enableTerminal(stdout);
    streams.errIsTerminal = enableTerminal(stderr);
    const std::string noColor = environment(L"NO_COLOR");
    const std::string colorTerm = environment(L"COLORTERM");
    const std::string term = environment(L"TERM");
    const std::string commonFiles = environment(L"CommonProgramFiles");
    streams.noColor = noColor.empty() ? nullptr : noColor.c_str();
    // Consoles that take escape sequences draw 24-bit colour.
    streams.colorTerm = !colorTerm.empty() ? colorTerm.c_str() : "truecolor";
    streams.term = term.empty() ? nullptr : term.c_str();
    streams.pluginFolders.push_back(recordedVst3Folder());
    if (!commonFiles.empty())
        streams.pluginFolders.push_back(commonFiles + "\\VST3");
    return lumipane::play::runPlayCommand(args, programPath, streams);
}
