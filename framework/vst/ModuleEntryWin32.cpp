// The Windows load-time entry: DllMain records the module's handle and the
// folder of its file. Hosts call InitDll and ExitDll themselves.
#include "ModuleEntry.h"

#include <windows.h>

#include <string>

namespace {

std::string utf8FromWide(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// The module's file name in full, whatever its length.
std::string modulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            return utf8FromWide(path.data(), int(length));
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // No thread notifications: the module keeps no per-thread state.
        DisableThreadLibraryCalls(instance);
        lumipane::vst::recordModuleLocation(instance, modulePath(instance));
    }
    return TRUE;
}
