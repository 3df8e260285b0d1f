#pragma once
// Display message files: binary (.syx, the raw bytes of one message) and hex
// text (.txt, the message as hexadecimal pairs on the first line). Which
// format a file is read or written in is always the engine's current
// sysexFormat, never the file's content.
//
// Every import is two steps, reading (file or clipboard I/O into a
// ReceivedMessage, no engine access) and applying (engine only, no I/O), so a
// caller that guards the record with a lock holds it only while applying. A
// refused file or text leaves the engine exactly as it was.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "DisplayEngine.h"

namespace lumipane {

enum class MessageKind { Text, Page };

enum class MessageFileType { None, Binary, HexText };

// ".syx$" is tested before ".txt$", both case-sensitive, with at least one
// character (not a line break) before the suffix; anything else is None.
MessageFileType messageFileType(const char* path);

// The most pairs a hex text gives for a message of this kind and format, and
// the largest binary file accepted: text 42 / 40, page 74 / 56.
int32_t messageMaximumSize(MessageKind kind, SysexFormat sysexFormat);

// Writes the values of the successive non-overlapping matches of
// "[0-9A-F]{2}" in `text`, at most `maximum` of them, to `bytes`; returns
// how many were written.
int32_t parseHexPairs(std::string_view text, int32_t maximum, uint8_t* bytes);

// The bytes of one message as read, before any header test.
struct ReceivedMessage {
    uint8_t bytes[kPageMessageSize] = {}; // zero after `length`
    int32_t length = 0;
};

// File I/O step of an import. `path` is UTF-8. False when the file is of
// neither type, can't be opened, or its size or pair count is outside the
// limits for the kind and format.
bool readMessageFile(const char* path, MessageKind kind, SysexFormat sysexFormat,
                     ReceivedMessage& message);

// Reads a clipboard text by the hex-text rule over its whole length, with the
// same maxima and pair-count tests as a file's first line.
bool readHexMessage(std::string_view text, MessageKind kind, SysexFormat sysexFormat,
                    ReceivedMessage& message);

// Applying step: tests the header of the current format and takes the message
// into messageText (text) or the edit page (page), then rebuilds the message.
bool applyTextMessage(DisplayEngine& engine, const ReceivedMessage& message);
bool applyPageMessage(DisplayEngine& engine, const ReceivedMessage& message);

// Read and apply in one call. These do file I/O: see the note at the top.
bool importPageFile(DisplayEngine& engine, const char* path);
bool importTextFile(DisplayEngine& engine, const char* path);

// Rebuild the message and write it in the path's file type, creating or
// replacing the file (see ExportFile). True only when every byte reached the
// file. Opening comes first: a file that can't be opened leaves the messages
// unbuilt.
bool exportPageFile(DisplayEngine& engine, const char* path);
bool exportTextFile(DisplayEngine& engine, const char* path);

// Rebuilds the message and returns what an export writes for `type`.
std::string exportContent(DisplayEngine& engine, MessageKind kind, MessageFileType type);

// What "export page and show" writes: the page message followed by the
// message that shows the page (R-Format; a Y-Format bitmap shows itself, so
// there it is the page message alone). A hex-text file holds one message per
// line, so its first line is still the page message an import reads.
std::string exportPageAndShowContent(DisplayEngine& engine, MessageFileType type);

// One export's file, in two halves so a caller can build the content under its
// own lock and keep the file I/O outside it. The bytes go to a new file beside
// the target, which takes the target's name only once all of them are written:
// a write that fails (a full disk) leaves a file already there as it was.
//
// Targets that are not plain:
// - a file this user may not write, or one without any write permission (read-only,
//   as Windows marks it), is refused, as a plain write would be;
// - a symbolic link stays a link: the file it names is replaced, or created when the
//   link dangles (as a plain write through it would), links to links followed;
// - a file of several names (hard links) stays one file, written where it is, so
//   every name shows the new content;
// - an existing file in a folder where no new file can be made is written where it
//   is too.
// A file written where it is keeps its owner and permissions; a write that fails
// there may leave it incomplete, and error() says so.
class ExportFile {
  public:
    ExportFile() = default;
    // Removes the temporary file unless commit() succeeded.
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Creates the temporary file for a target of the path's type (or opens the
    // target itself, see above). An existing path that is not a regular file (a
    // named pipe would block until a reader appears, a device has no content to
    // replace) is refused.
    bool open(const char* path, MessageFileType type);
    // Writes, flushes and closes, then renames over the target (or ends the file
    // written in place after the new bytes); true only when every byte reached the
    // file that now has the target's name.
    bool commit(const std::string& content);
    // Why open() or commit() failed, in the system's words.
    const std::string& error() const { return reason; }

  private:
    void fail(int errorNumber);
    bool openWhereItIs(MessageFileType type);
    std::filesystem::path target;
    std::filesystem::path temporary;
    std::FILE* file = nullptr;
    bool inPlace = false; // `file` is the target itself
    std::string reason;
};

// messageText = the first n bytes (at most 32), each byte below 20H or from
// 80H up replaced by a space; the rest NUL. n <= 0 gives an empty text.
void storeMessageText(DisplayEngine& engine, const uint8_t* bytes, int32_t count);

} // namespace lumipane
