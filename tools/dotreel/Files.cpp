/*
 * Implements the file operations twice: a Windows branch with the wide _w calls and MoveFileExW,
 * and a stdio branch for other systems, with the temporary-file naming shared by both.
 */
#include "Files.h"

#include <cerrno>
#include <random>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#endif

namespace dotreel {

std::filesystem::path pathFromUtf8(const std::string& text) {
    // Reinterpreting the bytes as char8_t makes the path decode them as UTF-8, whatever the native
    // narrow encoding.
    const auto* start = reinterpret_cast<const char8_t*>(text.data());
    return std::filesystem::path(std::u8string_view(start, text.size()));
}

std::FILE* createTemporaryBeside(const std::filesystem::path& outputPath,
                                 std::filesystem::path& temporaryPath, int& errorNumber) {
    std::random_device entropy;
    // A name is drawn again only while the chosen one already exists, up to 64 times; any other
    // error ends the search at once.
    for (int attempt = 0; attempt < 64; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x%08x.tmp", static_cast<unsigned>(entropy()),
                      static_cast<unsigned>(entropy()));
        temporaryPath = outputPath;
        // The temporary name is the output's with a leading dot and a random hex suffix, so
        // "song.mid" gives ".song.mid." followed by 16 hex digits and ".tmp".
        temporaryPath.replace_filename(std::filesystem::path(".") += outputPath.filename());
        temporaryPath += suffix;
        errno = 0;
        if (std::FILE* file = createNewOutput(temporaryPath))
            return file;
        errorNumber = errno;
        if (errorNumber != EEXIST)
            break;
    }
    // Cleared so a caller never removes a path that was not created.
    temporaryPath.clear();
    return nullptr;
}

#ifdef _WIN32

std::FILE* openInput(const std::filesystem::path& path) {
    return _wfopen(path.c_str(), L"rb");
}

std::FILE* createNewOutput(const std::filesystem::path& path) {
    const int descriptor =
        _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor < 0)
        return nullptr;
    std::FILE* file = _fdopen(descriptor, "wb");
    // The descriptor is closed when it cannot be wrapped, so no handle is left open.
    if (!file)
        _close(descriptor);
    return file;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    // Only access denial is told apart; every other Windows error is reported as EIO.
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}

void removeFile(const std::filesystem::path& path) {
    _wremove(path.c_str());
}

#else

std::FILE* openInput(const std::filesystem::path& path) {
    return std::fopen(path.c_str(), "rb");
}

std::FILE* createNewOutput(const std::filesystem::path& path) {
    // "x" never opens an existing file; the mode is a plain create's (0666 less the umask).
    return std::fopen(path.c_str(), "wbx");
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void removeFile(const std::filesystem::path& path) {
    std::remove(path.c_str());
}

#endif

} // namespace dotreel
