#pragma once
// Files named by UTF-8 paths, on every system (FileAccessPosix.cpp, FileAccessWin32.cpp).

#include <cstdio>
#include <string>

namespace lumipane::play {

// std::fopen for a UTF-8 `path`; null with errno set when it cannot be opened.
std::FILE* openFile(const std::string& path, const char* mode);

// Whether a file (or anything else) is at `path`.
bool pathExists(const std::string& path);

} // namespace lumipane::play
