/*
 * Implements the shared-library calls with LoadLibraryExW and GetProcAddress, plus the Windows
 * entry and exit calls InitDll and ExitDll, which take no arguments. Paths arrive as UTF-8 and are
 * widened first, and failures carry the system's message text.
 */
#include "SharedLibrary.h"

#include <windows.h>

namespace lumipane::vsthost {

const char* const kBundleArchitectureFolder = "x86_64-win";
const char* const kBundleBinarySuffix = ".vst3";

namespace {

std::wstring wideFromUtf8(const std::string& text) {
    // The first call only measures the wide length, and the second fills a string of that size.
    // MB_ERR_INVALID_CHARS makes malformed UTF-8 yield 0, so the result is empty, as it is for an
    // empty path.
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         int(text.size()), nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring out(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), out.data(),
                        size);
    return out;
}

std::string systemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate `text`, which LocalFree releases.
    std::string message = length && text ? std::string(text, length) : std::string();
    LocalFree(text);
    // Trailing line breaks are stripped so the text fits on one error line; with no text the
    // result is only "error" and the code.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

} // namespace

void* openSharedLibrary(const std::string& path, std::string& error) {
    const std::wstring widePath = wideFromUtf8(path);
    // An empty wide path marks a failed conversion, so an empty or malformed path is refused
    // before loading.
    if (widePath.empty()) {
        error = "cannot open " + path + ": not a UTF-8 path";
        return nullptr;
    }
    // Let the module's own folder supply any DLL it imports, as hosts do.
    HMODULE library = LoadLibraryExW(widePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        error = "cannot open " + path + ": " + systemMessage(GetLastError());
    return reinterpret_cast<void*>(library);
}

void* sharedLibrarySymbol(void* library, const char* name) {
    if (!library)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeSharedLibrary(void* library) {
    if (library)
        FreeLibrary(static_cast<HMODULE>(library));
}

bool enterModule(void* library, std::string& error) {
    using InitProc = bool (*)();
    auto initDll = reinterpret_cast<InitProc>(sharedLibrarySymbol(library, "InitDll"));
    if (!initDll) {
        error = "module lacks InitDll";
        return false;
    }
    if (!initDll()) {
        error = "InitDll failed";
        return false;
    }
    return true;
}

void exitModule(void* library) {
    using ExitProc = bool (*)();
    if (auto exitDll = reinterpret_cast<ExitProc>(sharedLibrarySymbol(library, "ExitDll")))
        exitDll();
}

} // namespace lumipane::vsthost
