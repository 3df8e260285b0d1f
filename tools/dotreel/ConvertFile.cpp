/*
 * Streams the input through the line scanner in 64 KiB chunks and writes each accepted message
 * straight into a MIDI track through a TrackWriter buffer. The header goes out first with a zero
 * track length, because the length is known only at the end. Once the end-of-track event is
 * flushed, the real length is written over that placeholder at kTrackLengthOffset. All output goes
 * to a temporary file beside the target, which is removed on each failure and moved over the
 * target only on success. When no message is found, the input is read a second time with a to f
 * upper-cased, to tell whether case was the cause.
 */
#include "ConvertFile.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "Files.h"
#include "LineRule.h"
#include "MidiFileLayout.h"
#include "SysexChecksum.h"

namespace dotreel {
namespace {

// Large enough to make reads and writes cheap, small enough to keep memory flat.
constexpr std::size_t kChunkSize = 64 * 1024;
// One message at most: delta, F0, a two-byte length and 255 bytes.
constexpr std::size_t kLargestEvent = 2 + 2 + (kMessageCapacity - 1);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Output state shared by flush, append and appendMessage. pending holds bytes not yet passed to
// fwrite. trackLength counts only the track data after the length field. The first write error is
// kept in writeFailed and writeErrno.
struct TrackWriter {
    std::FILE* file = nullptr;
    std::array<std::uint8_t, kChunkSize> pending{};
    std::size_t pendingSize = 0;
    std::uint64_t trackLength = 0;
    std::size_t messageCount = 0;
    bool writeFailed = false;
    int writeErrno = 0;
    bool tooLong = false;
};

// Hands the whole buffer to fwrite; a short count marks the writer failed and keeps errno for the
// report.
void flush(TrackWriter& writer) {
    if (writer.pendingSize == 0 || writer.writeFailed)
        return;
    if (std::fwrite(writer.pending.data(), 1, writer.pendingSize, writer.file) !=
        writer.pendingSize) {
        writer.writeFailed = true;
        writer.writeErrno = errno;
    }
    writer.pendingSize = 0;
}

// Flushes first when the bytes would not fit the remaining room. Each call appends at most one
// event of up to 259 bytes, or the 18-byte head, both far below the 64 KiB buffer.
void append(TrackWriter& writer, std::span<const std::uint8_t> bytes) {
    if (writer.pending.size() - writer.pendingSize < bytes.size())
        flush(writer);
    std::memcpy(writer.pending.data() + writer.pendingSize, bytes.data(), bytes.size());
    writer.pendingSize += bytes.size();
}

void appendMessage(TrackWriter& writer, std::span<const std::uint8_t> message) {
    std::array<std::uint8_t, kLargestEvent> event;
    event[0] = kMessageDelta;
    event[1] = kSysexStart;
    // The F0 goes out once as the event's status, so the length field counts the bytes after it,
    // F7 included. For example, a 10-byte message gives 78 F0 09 and nine more bytes, 12 bytes in
    // all.
    const auto lengthAfterStart = static_cast<std::uint32_t>(message.size() - 1);
    std::size_t size = 2 + writeVariableLength(lengthAfterStart, event.data() + 2);
    std::memcpy(event.data() + size, message.data() + 1, lengthAfterStart);
    size += lengthAfterStart;
    // Room is kept for the end-of-track event, which every file carries.
    if (writer.trackLength + size + kEndOfTrack.size() > kMaxTrackLength) {
        writer.tooLong = true;
        return;
    }
    append(writer, std::span<const std::uint8_t>(event.data(), size));
    writer.trackLength += size;
    ++writer.messageCount;
}

std::string systemReason(int errorNumber) {
    return errorNumber != 0 ? std::strerror(errorNumber) : "unknown error";
}

ConvertResult failure(ConvertOutcome outcome, std::string reason = {}) {
    ConvertResult result;
    result.outcome = outcome;
    result.reason = std::move(reason);
    return result;
}

// Whether some line of the input would be accepted with its hex digits upper-cased:
// lower-case text is the likeliest reason for a file without an accepted line.
bool acceptedInUpperCase(const std::filesystem::path& inputPath) {
    FileHandle input(openInput(inputPath));
    if (!input)
        return false;
    // The 64 KiB chunk is kept on the heap rather than the stack.
    auto chunk = std::make_unique<std::array<char, kChunkSize>>();
    LineScan scan;
    bool accepted = false;
    const auto onMessage = [&](std::span<const std::uint8_t>) { accepted = true; };
    for (;;) {
        const std::size_t got = std::fread(chunk->data(), 1, chunk->size(), input.get());
        // Only a to f are changed, since other letters are not hex digits in either case.
        for (std::size_t i = 0; i < got; ++i)
            if ((*chunk)[i] >= 'a' && (*chunk)[i] <= 'f')
                (*chunk)[i] = char((*chunk)[i] - 'a' + 'A');
        scanText(scan, std::string_view(chunk->data(), got), onMessage);
        // Stops at the first accepted line, or at a short read, which ends the file.
        if (accepted || got < chunk->size())
            break;
    }
    // The last line may have no line feed, so the scan is closed here.
    finishText(scan, onMessage);
    return accepted;
}

} // namespace

ConvertResult convertFile(const std::filesystem::path& inputPath,
                          const std::filesystem::path& outputPath) {
    // Cleared so that an open failure that sets no errno reports "unknown error" rather than a
    // stale value.
    errno = 0;
    FileHandle input(openInput(inputPath));
    if (!input)
        return failure(ConvertOutcome::InputUnreadable, systemReason(errno));

    std::filesystem::path temporaryPath;
    int createErrno = 0;
    FileHandle output(createTemporaryBeside(outputPath, temporaryPath, createErrno));
    if (!output)
        return failure(ConvertOutcome::OutputUnwritable, systemReason(createErrno));

    // From here every failure removes the temporary file.
    const auto abandon = [&](ConvertOutcome outcome, std::string reason = {}) {
        output.reset();
        removeFile(temporaryPath);
        return failure(outcome, std::move(reason));
    };

    // TrackWriter holds the 64 KiB buffer, so it too lives on the heap.
    auto writer = std::make_unique<TrackWriter>();
    writer->file = output.get();
    append(*writer, kFileHead);
    // A zero placeholder; the real length is written at kTrackLengthOffset once the track is
    // complete.
    append(*writer, trackLengthField(0));

    auto chunk = std::make_unique<std::array<char, kChunkSize>>();
    LineScan scan;
    lumipane::tools::ChecksumFindings checksums("line");
    const auto onMessage = [&](std::span<const std::uint8_t> message) {
        // After the track limit is hit, the rest of the current chunk's messages are ignored, and
        // the read loop then stops.
        if (writer->tooLong)
            return;
        appendMessage(*writer, message);
        // The label is built only when check asks for it. scan.lineNumber is still the message's
        // own line, because closeLine counts the line only after calling back.
        checksums.check(message, [&] { return "line " + std::to_string(scan.lineNumber); });
    };
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(chunk->data(), 1, chunk->size(), input.get());
        // A short read is either the end of the file or an error; only ferror tells them apart.
        if (got < chunk->size() && std::ferror(input.get()))
            return abandon(ConvertOutcome::InputUnreadable, systemReason(errno));
        scanText(scan, std::string_view(chunk->data(), got), onMessage);
        if (got < chunk->size() || writer->tooLong || writer->writeFailed)
            break;
    }
    if (writer->tooLong)
        return abandon(ConvertOutcome::TrackTooLong);
    finishText(scan, onMessage);
    if (writer->tooLong)
        return abandon(ConvertOutcome::TrackTooLong);
    // With no message and no failed write, the file is discarded. The input is closed first
    // because acceptedInUpperCase opens it again.
    if (writer->messageCount == 0 && !writer->writeFailed) {
        input.reset();
        ConvertResult result = abandon(ConvertOutcome::NoMessage);
        result.lowerCaseHex = acceptedInUpperCase(inputPath);
        return result;
    }

    append(*writer, kEndOfTrack);
    writer->trackLength += kEndOfTrack.size();
    // The buffer must reach the FILE before the seek below, or its bytes would land at the length
    // field's position.
    flush(*writer);
    if (writer->writeFailed)
        return abandon(ConvertOutcome::OutputUnwritable, systemReason(writer->writeErrno));

    // trackLength fits 32 bits because appendMessage refused any event that would pass
    // kMaxTrackLength, with room kept for the end-of-track event.
    const auto lengthField = trackLengthField(static_cast<std::uint32_t>(writer->trackLength));
    errno = 0;
    if (std::fseek(output.get(), static_cast<long>(kTrackLengthOffset), SEEK_SET) != 0 ||
        std::fwrite(lengthField.data(), 1, lengthField.size(), output.get()) !=
            lengthField.size() ||
        std::fflush(output.get()) != 0)
        return abandon(ConvertOutcome::OutputUnwritable, systemReason(errno));
    errno = 0;
    // release passes the FILE to fclose so the handle does not close it a second time, while a
    // failing close is still reported.
    if (std::fclose(output.release()) != 0)
        return abandon(ConvertOutcome::OutputUnwritable, systemReason(errno));
    input.reset();

    errno = 0;
    // The input is closed and the output complete before the temporary file is moved over the
    // target.
    if (!replaceFile(temporaryPath, outputPath))
        return abandon(ConvertOutcome::OutputUnwritable, systemReason(errno));

    ConvertResult result;
    result.messageCount = writer->messageCount;
    result.checksumReport = checksums.report();
    return result;
}

} // namespace dotreel
