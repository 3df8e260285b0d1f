#include "MessageFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "SysexCodec.h"

namespace lumipane {

namespace {

constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kSysexEnd = 0xF7;
constexpr int32_t kMaxTextLength = kMessageTextSize - 1;

// Shortest accepted message up to its F7: 11 bytes in R-Format, 9 in Y-Format.
int32_t messageMinimumSize(SysexFormat sysexFormat) {
    return sysexFormat == SysexFormat::RFormat ? 11 : 9;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Finds "[0-9A-F]{2}" matches one character at a time: a digit pending after
// a non-digit starts a pair, and a completed pair starts afresh, which gives
// exactly the leftmost non-overlapping matches of a regex search.
struct HexPairScanner {
    int pendingDigit = -1;

    bool feed(char c, uint8_t& byte) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            pendingDigit = -1;
            return false;
        }
        if (pendingDigit < 0) {
            pendingDigit = digit;
            return false;
        }
        byte = uint8_t(pendingDigit * 16 + digit);
        pendingDigit = -1;
        return true;
    }
};

// Paths arrive as UTF-8 bytes; going through char8_t makes the Windows build
// convert them to the wide file names its file system expects.
std::filesystem::path pathFromUtf8(const char* path) {
    const auto* start = reinterpret_cast<const char8_t*>(path);
    return std::filesystem::path(std::u8string_view(start, std::strlen(path)));
}

bool pairCountAccepted(MessageKind kind, SysexFormat sysexFormat, int32_t pairs) {
    if (kind == MessageKind::Page)
        return true;
    return pairs >= messageMinimumSize(sysexFormat) &&
           pairs <= messageMaximumSize(kind, sysexFormat);
}

bool readBinaryFile(const std::filesystem::path& path, MessageKind kind, SysexFormat sysexFormat,
                    ReceivedMessage& message) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < messageMinimumSize(sysexFormat) || size > messageMaximumSize(kind, sysexFormat))
        return false;
    in.seekg(0, std::ios::beg);
    in.read(reinterpret_cast<char*>(message.bytes), size);
    if (in.gcount() != size)
        return false;
    message.length = int32_t(size);
    return true;
}

// Only the first line counts, and only up to the maximum number of pairs, so
// the read stops there instead of loading a file of any size. Binary mode: a
// carriage return is skipped like any separator, and Windows' text mode would
// end the file at a 1AH byte.
bool readHexTextFile(const std::filesystem::path& path, MessageKind kind, SysexFormat sysexFormat,
                     ReceivedMessage& message) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const int32_t maximum = messageMaximumSize(kind, sysexFormat);
    HexPairScanner scanner;
    int32_t pairs = 0;
    bool lineRead = false;
    std::streambuf* buffer = in.rdbuf();
    while (pairs < maximum) {
        const auto next = buffer->sbumpc();
        if (next == std::char_traits<char>::eof())
            break;
        lineRead = true;
        const char c = std::char_traits<char>::to_char_type(next);
        if (c == '\n')
            break;
        if (scanner.feed(c, message.bytes[pairs]))
            ++pairs;
    }
    if (!lineRead || !pairCountAccepted(kind, sysexFormat, pairs))
        return false;
    message.length = pairs;
    return true;
}

// Number of bytes up to and including the first F7, or 0 when there is none.
int32_t countToFirstEnd(const ReceivedMessage& message) {
    const uint8_t* end = message.bytes + message.length;
    const uint8_t* found = std::find(message.bytes, end, kSysexEnd);
    return found == end ? 0 : int32_t(found - message.bytes) + 1;
}

bool writeFile(const char* path, MessageFileType type, DisplayEngine& engine, MessageKind kind) {
    ExportFile file;
    if (!file.open(path, type))
        return false;
    return file.commit(exportContent(engine, kind, type));
}

#ifdef _WIN32
// Opens `path` for writing with the extra `_wopen` flags given; a hex text in text
// mode, as the format has always been written there.
std::FILE* openForWriting(const std::filesystem::path& path, MessageFileType type, int flags) {
    const int mode = type == MessageFileType::Binary ? _O_BINARY : _O_TEXT;
    const int fd = _wopen(path.c_str(), _O_WRONLY | flags | mode, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    std::FILE* file = _fdopen(fd, type == MessageFileType::Binary ? "wb" : "w");
    if (!file)
        _close(fd);
    return file;
}
#endif

// Creates `path` for writing, failing with EEXIST when it exists.
std::FILE* createNewFile(const std::filesystem::path& path, MessageFileType type) {
#ifdef _WIN32
    return openForWriting(path, type, _O_CREAT | _O_EXCL);
#else
    (void)type;
    // "x" never opens an existing file; the mode is a plain create's (0666 less the umask).
    return std::fopen(path.c_str(), "wbx");
#endif
}

// Moves `from` over `to`, replacing it; false with errno set.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef _WIN32
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    const DWORD code = GetLastError();
    errno = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ? EACCES
            : code == ERROR_DISK_FULL                                      ? ENOSPC
                                                                           : EIO;
    return false;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

void removeFile(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Opens the existing regular file `path` for writing from its start, keeping its
// bytes until they are overwritten; null with errno set.
std::FILE* openInPlace(const std::filesystem::path& path, MessageFileType type) {
#ifdef _WIN32
    return openForWriting(path, type, 0);
#else
    (void)type;
    // No O_TRUNC: the old bytes stay until new ones replace them. Non-blocking, should
    // a named pipe have taken the name since it was looked at.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (!file)
        ::close(fd);
    return file;
#endif
}

// Ends the file at the stream's position; false with errno set.
bool truncateHere(std::FILE* file) {
    const long size = std::ftell(file);
    if (size < 0)
        return false;
#ifdef _WIN32
    if (const errno_t code = _chsize_s(_fileno(file), size); code != 0) {
        errno = code;
        return false;
    }
    return true;
#else
    return ftruncate(fileno(file), off_t(size)) == 0;
#endif
}

// Whether this user may write the existing file `path`. A file without any write
// permission is taken as read-only even by an administrator, as Windows does.
bool writable(const std::filesystem::path& path, std::filesystem::perms permissions) {
    using std::filesystem::perms;
    if ((permissions & (perms::owner_write | perms::group_write | perms::others_write)) ==
        perms::none)
        return false;
#ifdef _WIN32
    return _waccess(path.c_str(), 2) == 0;
#else
    return access(path.c_str(), W_OK) == 0;
#endif
}

// Follows `path` through symbolic links, dangling ones included, to the name of the
// file they lead to (which may not exist yet); false with errno set.
bool followLinks(std::filesystem::path& path) {
    std::error_code error;
    for (int hops = 0; std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
         ++hops) {
        // The system's own limit on links in a path, which a loop reaches.
        if (hops == 40) {
            errno = ELOOP;
            return false;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) {
            errno = error.value();
            return false;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return true;
}

// The temporary file's name for `target`: hidden, and named after the target so that
// one left by a crash is recognisable, but never much longer than a short name, so a
// target whose name is near the system's limit still gets one.
std::filesystem::path temporaryNameFor(const std::filesystem::path& target, unsigned a,
                                       unsigned b) {
    constexpr size_t kKeptLength = 64;
    std::filesystem::path::string_type name = target.filename().native();
    if (name.size() > kKeptLength) {
        size_t cut = kKeptLength;
        // Never half a character: a UTF-8 continuation byte, or a UTF-16 low surrogate.
        while (cut > 0 && ((sizeof(name[0]) == 1 && (unsigned(name[cut]) & 0xC0) == 0x80) ||
                           (sizeof(name[0]) == 2 && unsigned(name[cut]) >= 0xDC00 &&
                            unsigned(name[cut]) <= 0xDFFF)))
            --cut;
        name.resize(cut);
    }
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x.tmp", a, b);
    std::filesystem::path temporary = target;
    temporary.replace_filename(std::filesystem::path(".") += std::filesystem::path(name));
    temporary += suffix;
    return temporary;
}

} // namespace

MessageFileType messageFileType(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length < 4)
        return MessageFileType::None;
    // The regex dot matches any character except a line terminator.
    const char before = path[length - 4];
    if (before == '\n' || before == '\r')
        return MessageFileType::None;
    const char* suffix = path + length - 3;
    if (std::memcmp(suffix, "syx", 3) == 0)
        return MessageFileType::Binary;
    if (std::memcmp(suffix, "txt", 3) == 0)
        return MessageFileType::HexText;
    return MessageFileType::None;
}

int32_t messageMaximumSize(MessageKind kind, SysexFormat sysexFormat) {
    if (kind == MessageKind::Text)
        return sysexFormat == SysexFormat::RFormat ? 42 : 40;
    return sysexFormat == SysexFormat::RFormat ? kPageMessageSize : 56;
}

int32_t parseHexPairs(std::string_view text, int32_t maximum, uint8_t* bytes) {
    HexPairScanner scanner;
    int32_t pairs = 0;
    for (std::size_t i = 0; i < text.size() && pairs < maximum; ++i) {
        if (scanner.feed(text[i], bytes[pairs]))
            ++pairs;
    }
    return pairs;
}

bool readMessageFile(const char* path, MessageKind kind, SysexFormat sysexFormat,
                     ReceivedMessage& message) {
    message = ReceivedMessage{};
    const MessageFileType type = messageFileType(path);
    if (type == MessageFileType::None)
        return false;
    const std::filesystem::path file = pathFromUtf8(path);
    // Opening a named pipe would block the UI thread until a writer appears,
    // and a device has no size to check: only regular files are read.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    const bool read = type == MessageFileType::Binary
                          ? readBinaryFile(file, kind, sysexFormat, message)
                          : readHexTextFile(file, kind, sysexFormat, message);
    if (!read)
        message = ReceivedMessage{};
    return read;
}

bool readHexMessage(std::string_view text, MessageKind kind, SysexFormat sysexFormat,
                    ReceivedMessage& message) {
    message = ReceivedMessage{};
    // The clipboard text ends at its first NUL, as a C string does.
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    const int32_t pairs = parseHexPairs(text, messageMaximumSize(kind, sysexFormat), message.bytes);
    if (!pairCountAccepted(kind, sysexFormat, pairs)) {
        message = ReceivedMessage{};
        return false;
    }
    message.length = pairs;
    return true;
}

bool applyTextMessage(DisplayEngine& engine, const ReceivedMessage& message) {
    const int32_t count = countToFirstEnd(message);
    if (count == 0)
        return false;
    const uint8_t* b = message.bytes;
    int32_t textStart;
    int32_t headerLength;
    if (engine.sysexFormat == SysexFormat::RFormat) {
        if (b[0] != kSysexStart || b[1] != 0x41 || b[3] != 0x45 || b[4] != 0x12 || b[5] != 0x10 ||
            b[6] != 0x00 || b[7] != 0x00)
            return false;
        textStart = 8;
        headerLength = 10; // header, checksum and F7
    } else {
        if (b[0] != kSysexStart || b[1] != 0x43 || b[3] != 0x4C || b[4] != 0x06 || b[5] != 0x00 ||
            b[6] != 0x00)
            return false;
        textStart = 7;
        headerLength = 8; // header and F7
    }
    storeMessageText(engine, b + textStart, std::min(count - headerLength, kMaxTextLength));
    encodeTextMessage(engine);
    return true;
}

bool applyPageMessage(DisplayEngine& engine, const ReceivedMessage& message) {
    const int32_t count = countToFirstEnd(message);
    if (count == 0)
        return false;
    const uint8_t* b = message.bytes;
    if (engine.sysexFormat == SysexFormat::RFormat) {
        if (b[0] != kSysexStart || b[1] != 0x41 || b[3] != 0x45 || b[4] != 0x12 || b[5] != 0x10 ||
            count < 11 || b[6] < 0x01 || b[6] > 0x05 || (b[7] & 0xBF) != 0)
            return false;
        // The page address must be valid but is not used: the data go to the
        // page being edited.
        if (engine.editPage < 0 || engine.editPage >= kPageCount)
            return false;
        writeRolandDotPage(engine, engine.editPage, b + 8, std::min(count - 10, 64));
        encodePageMessage(engine);
        engine.pagesChanged |= 1u << engine.editPage;
    } else {
        if (b[0] != kSysexStart || b[1] != 0x43 || b[3] != 0x4C || b[4] != 0x07 || b[5] != 0x00 ||
            count < 9 || b[6] > 0x2F)
            return false;
        writeYamahaBitmap(engine, b + 7, b[6], std::min(count - 8, 48));
        encodePageMessage(engine);
        engine.pagesChanged = 1;
    }
    return true;
}

bool importPageFile(DisplayEngine& engine, const char* path) {
    ReceivedMessage message;
    return readMessageFile(path, MessageKind::Page, engine.sysexFormat, message) &&
           applyPageMessage(engine, message);
}

bool importTextFile(DisplayEngine& engine, const char* path) {
    ReceivedMessage message;
    return readMessageFile(path, MessageKind::Text, engine.sysexFormat, message) &&
           applyTextMessage(engine, message);
}

bool exportPageFile(DisplayEngine& engine, const char* path) {
    return writeFile(path, messageFileType(path), engine, MessageKind::Page);
}

bool exportTextFile(DisplayEngine& engine, const char* path) {
    return writeFile(path, messageFileType(path), engine, MessageKind::Text);
}

ExportFile::~ExportFile() {
    if (file)
        std::fclose(file);
    if (!temporary.empty())
        removeFile(temporary);
}

void ExportFile::fail(int errorNumber) {
    reason = std::strerror(errorNumber ? errorNumber : EIO);
}

bool ExportFile::open(const char* path, MessageFileType type) {
    if (file || !temporary.empty())
        return false;
    if (type == MessageFileType::None) {
        reason = "neither a .syx nor a .txt file";
        return false;
    }
    target = pathFromUtf8(path);
    if (!followLinks(target)) {
        fail(errno);
        return false;
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(target, error);
    const bool exists = std::filesystem::exists(status);
    if (exists && !std::filesystem::is_regular_file(status)) {
        fail(std::filesystem::is_directory(status) ? EISDIR : EINVAL);
        return false;
    }
    if (exists && !writable(target, status.permissions())) {
        fail(EACCES);
        return false;
    }
    // A file of several names stays one file: a new file under one of its names would
    // leave the others showing the old content.
    if (exists && std::filesystem::hard_link_count(target, error) > 1 && !error)
        return openWhereItIs(type);
    std::random_device entropy;
    for (int attempt = 0; attempt < 64; ++attempt) {
        temporary = temporaryNameFor(target, unsigned(entropy()), unsigned(entropy()));
        errno = 0;
        file = createNewFile(temporary, type);
        if (file)
            break;
        const int errorNumber = errno;
        temporary.clear();
        // A folder where this user may not create a file may still hold one they may
        // write: that one is written where it is.
        if (exists && (errorNumber == EACCES || errorNumber == EPERM))
            return openWhereItIs(type);
        if (errorNumber != EEXIST) {
            fail(errorNumber);
            return false;
        }
    }
    if (!file) {
        fail(EEXIST);
        return false;
    }
#ifndef _WIN32
    // The replacement keeps the permissions of the file it replaces.
    if (exists)
        std::filesystem::permissions(temporary, status.permissions(), error);
#endif
    return true;
}

bool ExportFile::openWhereItIs(MessageFileType type) {
    errno = 0;
    file = openInPlace(target, type);
    if (!file) {
        fail(errno);
        return false;
    }
    inPlace = true;
    return true;
}

bool ExportFile::commit(const std::string& content) {
    if (!file) {
        if (reason.empty())
            fail(EBADF);
        return false;
    }
    errno = 0;
    bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size() &&
                   std::fflush(file) == 0 && (!inPlace || truncateHere(file));
    int errorNumber = errno;
#ifndef _WIN32
    // On the disk before it takes the name, so a crash cannot leave an empty file.
    if (written && fsync(fileno(file)) != 0) {
        written = false;
        errorNumber = errno;
    }
#endif
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (written && !closed)
        errorNumber = errno;
    if (inPlace) {
        if (written && closed)
            return true;
        // Its old bytes may be partly overwritten already: the user is told.
        fail(errorNumber);
        reason += " (the file was written in place and may now be incomplete)";
        return false;
    }
    if (!written || !closed || !replaceFile(temporary, target)) {
        fail(written && closed ? errno : errorNumber);
        return false;
    }
    temporary.clear();
    return true;
}

std::string exportContent(DisplayEngine& engine, MessageKind kind, MessageFileType type) {
    if (kind == MessageKind::Page) {
        encodePageMessage(engine);
        if (type == MessageFileType::Binary) {
            const int32_t size = engine.sysexFormat == SysexFormat::RFormat ? kPageMessageSize : 56;
            return std::string(reinterpret_cast<const char*>(engine.pageMessage), size);
        }
        return std::string(engine.pageMessageHex,
                           strnlen(engine.pageMessageHex, sizeof engine.pageMessageHex));
    }
    encodeTextMessage(engine);
    if (type == MessageFileType::Binary) {
        const int32_t limit = messageMaximumSize(MessageKind::Text, engine.sysexFormat);
        const uint8_t* end = std::find(engine.textMessage, engine.textMessage + limit, kSysexEnd);
        const int32_t size =
            end == engine.textMessage + limit ? limit : int32_t(end - engine.textMessage) + 1;
        return std::string(reinterpret_cast<const char*>(engine.textMessage), size);
    }
    return std::string(engine.textMessageHex,
                       strnlen(engine.textMessageHex, sizeof engine.textMessageHex));
}

std::string exportPageAndShowContent(DisplayEngine& engine, MessageFileType type) {
    std::string content = exportContent(engine, MessageKind::Page, type);
    uint8_t show[kShowPageMessageSize];
    const int32_t size = encodeShowPageMessage(engine, show);
    if (size == 0)
        return content;
    if (type == MessageFileType::Binary) {
        content.append(reinterpret_cast<const char*>(show), size_t(size));
        return content;
    }
    char hex[3 * kShowPageMessageSize];
    writeHexText(show, size, hex);
    content += '\n';
    // The last separator is dropped, as in every exported line.
    content.append(hex, size_t(3 * size - 1));
    return content;
}

void storeMessageText(DisplayEngine& engine, const uint8_t* bytes, int32_t count) {
    std::memset(engine.messageText, 0, sizeof engine.messageText);
    const int32_t taken = std::min(count, kMaxTextLength);
    for (int32_t i = 0; i < taken; ++i) {
        const uint8_t byte = bytes[i];
        engine.messageText[i] = byte < 0x20 || byte >= 0x80 ? ' ' : char(byte);
    }
}

} // namespace lumipane
