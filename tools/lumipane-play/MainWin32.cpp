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
    const std::string home = environment(L"USERPROFILE");
    const std::string commonFiles = environment(L"CommonProgramFiles");
    const std::string pluginFolder = commonFiles.empty() ? "" : commonFiles + "\\VST3";
    streams.noColor = noColor.empty() ? nullptr : noColor.c_str();
    // Consoles that take escape sequences draw 24-bit colour.
    streams.colorTerm = !colorTerm.empty() ? colorTerm.c_str() : "truecolor";
    streams.term = term.empty() ? nullptr : term.c_str();
    streams.home = home.empty() ? nullptr : home.c_str();
    streams.pluginFolder = pluginFolder.empty() ? nullptr : pluginFolder.c_str();
    return lumipane::play::runPlayCommand(args, programPath, streams);
}
