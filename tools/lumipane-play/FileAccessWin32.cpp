/*
 * Converts UTF-8 paths to UTF-16 for the wide Windows APIs.
 */
#include "FileAccess.h"

#include "Win32Strings.h"

#include <windows.h>

#include <cerrno>

namespace lumipane::play {

std::FILE* openFile(const std::string& path, const char* mode) {
    // Mode strings are ASCII, so each byte widens to one wchar_t.
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(wideFromUtf8(path).c_str(), wideMode.c_str());
}

bool pathExists(const std::string& path) {
    // Any attribute result, a directory included, counts as existing.
    return GetFileAttributesW(wideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace lumipane::play
