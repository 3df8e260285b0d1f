#include "PictureFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace lumipane::play {

PendingFile::PendingFile(const std::string& targetPath, std::string& error) : target(targetPath) {
    std::string pattern = target + ".partial-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return;
    }
    temporary = pattern;
    file = fdopen(fd, "wb");
    if (!file) {
        error = std::strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        temporary.clear();
    }
}

void PendingFile::removeTemporary() {
    unlink(temporary.c_str());
}

bool PendingFile::moveIntoPlace(bool replace, std::string& error) {
    // mkstemp makes the file private; pictures are for sharing.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temporary.c_str(), 0666 & ~mask);
    if (replace) {
        if (std::rename(temporary.c_str(), target.c_str()) != 0) {
            error = std::strerror(errno);
            return false;
        }
    } else {
        // A hard link fails on an existing name, so nothing is overwritten even when
        // the file appeared while the picture was being made.
        const bool linked = link(temporary.c_str(), target.c_str()) == 0;
        // File systems without hard links: check, then rename.
        if (!linked && (errno == EPERM || errno == EOPNOTSUPP) && !pathExists(target) &&
            std::rename(temporary.c_str(), target.c_str()) == 0)
            return true;
        if (!linked) {
            error = errno == EEXIST ? "exists already (give --force to replace it)"
                                    : std::strerror(errno);
            return false;
        }
        unlink(temporary.c_str());
    }
    return true;
}

} // namespace lumipane::play
