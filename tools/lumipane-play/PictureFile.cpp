/*
 * Holds the part of PendingFile shared by both systems. The destructor closes any open stream and
 * removes an uncommitted temporary file. commit flushes and closes the stream before the system's
 * moveIntoPlace names the file.
 */
#include "PictureFile.h"

#include <cerrno>
#include <cstring>

namespace lumipane::play {

PendingFile::~PendingFile() {
    if (file)
        std::fclose(file);
    if (!committed && !temporary.empty())
        removeTemporary();
}

bool PendingFile::commit(bool replace, std::string& error) {
    if (temporary.empty()) {
        error = "nothing was written";
        return false;
    }
    if (file) {
        const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
        // Saved at once because fclose may change errno; EIO stands in when neither call left one.
        const int flushError = errno;
        const bool closed = std::fclose(file) == 0;
        file = nullptr;
        if (!flushed || !closed) {
            error = std::strerror(flushError ? flushError : errno ? errno : EIO);
            return false;
        }
    }
    if (!moveIntoPlace(replace, error))
        return false;
    committed = true;
    return true;
}

} // namespace lumipane::play
