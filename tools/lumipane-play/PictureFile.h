#pragma once
// Writing picture files so that a failed run leaves nothing half written: the bytes
// go to a temporary file beside the target, which takes the target's name only once
// complete. Paths are UTF-8; PictureFile.cpp holds what both systems share, and
// PictureFilePosix.cpp and PictureFileWin32.cpp each system's way of making,
// naming and removing the temporary file.

#include "FileAccess.h"

#include <cstdio>
#include <string>

namespace lumipane::play {

class PendingFile {
  public:
    // Creates the temporary file beside `target`; stream() is null (and `error` set)
    // when it cannot be created.
    PendingFile(const std::string& target, std::string& error);
    // Removes the temporary file unless commit() succeeded.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    std::FILE* stream() const { return file; }
    const std::string& temporaryPath() const { return temporary; }
    // The stream has been closed by someone else (a library that owns it now).
    void streamClosed() { file = nullptr; }
    // Closes the stream and gives the file its name. Without `replace` an existing
    // file of that name is left alone and the commit fails.
    bool commit(bool replace, std::string& error);

  private:
    // The system's part of commit(): the closed temporary file takes the target's name.
    bool moveIntoPlace(bool replace, std::string& error);
    void removeTemporary();

    std::string target;
    std::string temporary;
    std::FILE* file = nullptr;
    bool committed = false;
};

} // namespace lumipane::play
