/*
 * Passes the UTF-8 path bytes straight to the C library. pathExists uses lstat, so a dangling
 * symbolic link still counts as present.
 */
#include "FileAccess.h"

#include <sys/stat.h>

namespace lumipane::play {

std::FILE* openFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

bool pathExists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

} // namespace lumipane::play
