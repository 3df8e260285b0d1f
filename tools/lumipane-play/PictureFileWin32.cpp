/*
 * The Windows side of PendingFile. The constructor makes a temporary file under a fresh name
 * beside the target and wraps its handle in a C stream; removeTemporary deletes it, and
 * moveIntoPlace renames it with MoveFileExW. Failures become UTF-8 text through systemMessage.
 */
#include "PictureFile.h"

#include "Win32Strings.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

namespace lumipane::play {
namespace {

// The system's text for an error code, in UTF-8 and without the closing full stop.
std::string systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text ? utf8FromWide(text, length) : std::string();
    if (text)
        LocalFree(text);
    // System messages usually end in a full stop and a line break; stripping them lets the text
    // sit inside the tool's own message line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    // When no text is found, code 1234 gives "error 1234".
    return message.empty() ? "error " + std::to_string(code) : message;
}

} // namespace

PendingFile::PendingFile(const std::string& targetPath, std::string& error) : target(targetPath) {
    // A name nobody else has: created only when it does not exist yet.
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        char suffix[32];
        // Eight hex digits come from the tick count and process id, then four from the attempt
        // number, so retries within one tick still get new names.
        std::snprintf(suffix, sizeof suffix, ".partial-%08lx%04x",
                      (unsigned long)(GetTickCount() ^ GetCurrentProcessId() * 2654435761u),
                      unsigned(attempt));
        const std::string name = target + suffix;
        HANDLE handle = CreateFileW(wideFromUtf8(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // A name that is taken only means another try, up to 100 of them; any other failure
            // ends the constructor.
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
                continue;
            error = systemMessage(code);
            return;
        }
        const int fd = _open_osfhandle(intptr_t(handle), _O_BINARY);
        if (fd < 0) {
            // No descriptor was made, so the handle still has to be closed here.
            CloseHandle(handle);
            DeleteFileW(wideFromUtf8(name).c_str());
            error = std::strerror(errno);
            return;
        }
        file = _fdopen(fd, "w+b");
        if (!file) {
            error = std::strerror(errno);
            // Closing the descriptor also closes the handle it took over.
            _close(fd);
            DeleteFileW(wideFromUtf8(name).c_str());
            return;
        }
        temporary = name;
    }
    // This is reached only when each of the 100 names was taken.
    if (!file && error.empty())
        error = "no temporary file could be made beside it";
}

void PendingFile::removeTemporary() {
    DeleteFileW(wideFromUtf8(temporary).c_str());
}

bool PendingFile::moveIntoPlace(bool replace, std::string& error) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name, so nothing
    // is overwritten even when the file appeared while the picture was being made.
    if (!MoveFileExW(wideFromUtf8(temporary).c_str(), wideFromUtf8(target).c_str(),
                     replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        const DWORD code = GetLastError();
        // With replace an existing target is overwritten, so this message can only arise without
        // it.
        error = !replace && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
                    ? "exists already (give --force to replace it)"
                    : systemMessage(code);
        return false;
    }
    return true;
}

} // namespace lumipane::play
