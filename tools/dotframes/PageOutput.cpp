/*
 * Writes pages as hex text lines or as a one-track Standard MIDI File behind PageOutput, with
 * createPageOutput choosing between them. Both go through TemporaryFile, which writes beside the
 * target and replaces it only on commit; an output destroyed before finish deletes its temporary
 * file. The MIDI writer holds each page back until the next one arrives, because the show
 * message's time depends on the next page's start. Its finish then patches the track length into
 * the header.
 */
#include "PageOutput.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files.h"
#include "MidiFileLayout.h"

namespace dotframes {
namespace fs = std::filesystem;
namespace {

std::string systemReason(int errorNumber) {
    return errorNumber != 0 ? std::strerror(errorNumber) : "unknown error";
}

// A file under a temporary name that becomes `target` on commit and is removed
// otherwise.
class TemporaryFile {
  public:
    bool create(const fs::path& target, std::string& error) {
        this->target = target;
        int errorNumber = 0;
        file = dotreel::createTemporaryBeside(target, temporary, errorNumber);
        if (file == nullptr)
            error = "cannot write " + target.string() + ": " + systemReason(errorNumber);
        return file != nullptr;
    }
    // Still open here means commit never ran, so the partial file is discarded and the target
    // stays as it was.
    ~TemporaryFile() {
        if (file != nullptr) {
            std::fclose(file);
            dotreel::removeFile(temporary);
        }
    }
    bool write(const void* bytes, std::size_t count, std::string& error) {
        errno = 0;
        if (std::fwrite(bytes, 1, count, file) == count)
            return true;
        error = "cannot write " + target.string() + ": " + systemReason(errno);
        return false;
    }
    bool writeAt(long offset, const void* bytes, std::size_t count, std::string& error) {
        errno = 0;
        if (std::fseek(file, offset, SEEK_SET) == 0)
            return write(bytes, count, error);
        error = "cannot write " + target.string() + ": " + systemReason(errno);
        return false;
    }
    // Nulling file first keeps the destructor from closing it a second time; on failure the
    // temporary file is removed here instead.
    bool commit(std::string& error) {
        errno = 0;
        const int closed = std::fclose(file);
        file = nullptr;
        if (closed != 0 || !dotreel::replaceFile(temporary, target)) {
            error = "cannot write " + target.string() + ": " + systemReason(errno);
            dotreel::removeFile(temporary);
            return false;
        }
        return true;
    }

  private:
    fs::path target;
    fs::path temporary;
    std::FILE* file = nullptr;
};

// In format R each page line is followed by a show-message line; finish ignores the end time
// because text lines carry no times.
class HexTextOutput : public PageOutput {
  public:
    explicit HexTextOutput(PageEncoder& encoder) : encoder(encoder) {}
    bool open(const fs::path& path, std::string& error) { return file.create(path, error); }

    bool addPage(const PageFrame& page, std::string& error) override {
        std::string lines = encoder.pageMessageHex(page.rows);
        lines += '\n';
        if (encoder.messageFormat() == MessageFormat::R) {
            lines += encoder.showMessageHex();
            lines += '\n';
        }
        return file.write(lines.data(), lines.size(), error);
    }
    bool finish(std::int64_t, std::string& error) override { return file.commit(error); }

  private:
    PageEncoder& encoder;
    TemporaryFile file;
};

class MidiOutput : public PageOutput {
  public:
    MidiOutput(PageEncoder& encoder, double tempoBpm)
        : encoder(encoder), quarterMicros(microsPerQuarter(tempoBpm)) {}

    // The track length field is written as 0 here and patched by finish; the tempo event comes
    // first, at delta 0.
    bool open(const fs::path& path, std::string& error) {
        if (!file.create(path, error))
            return false;
        const auto length = dotreel::trackLengthField(0);
        if (!file.write(dotreel::kFileHead.data(), dotreel::kFileHead.size(), error) ||
            !file.write(length.data(), length.size(), error))
            return false;
        const std::uint8_t tempo[] = {0x00,
                                      0xFF,
                                      0x51,
                                      0x03,
                                      std::uint8_t(quarterMicros >> 16),
                                      std::uint8_t(quarterMicros >> 8),
                                      std::uint8_t(quarterMicros)};
        return writeTrack(tempo, sizeof tempo, error);
    }

    // A page is written only when the next one arrives, because its show message is timed from the
    // next page's start.
    bool addPage(const PageFrame& page, std::string& error) override {
        if (pending && !writeFrame(*pending, page.startMicros, error))
            return false;
        pending = page;
        return true;
    }

    // The end time is raised to the last page's start so that page's show delay stays
    // non-negative.
    bool finish(std::int64_t endMicros, std::string& error) override {
        if (pending) {
            endMicros = std::max(endMicros, pending->startMicros);
            if (!writeFrame(*pending, endMicros, error))
                return false;
        }
        std::uint8_t event[8];
        std::size_t size = deltaTo(endMicros, event);
        const std::uint8_t endOfTrack[] = {0xFF, 0x2F, 0x00};
        std::memcpy(event + size, endOfTrack, sizeof endOfTrack);
        size += sizeof endOfTrack;
        if (!writeTrack(event, size, error))
            return false;
        // trackLength counts only the bytes passed through writeTrack, which are the track's
        // events and exactly what the length field holds.
        const auto length = dotreel::trackLengthField(std::uint32_t(trackLength));
        return file.writeAt(long(dotreel::kTrackLengthOffset), length.data(), length.size(),
                            error) &&
               file.commit(error);
    }

  private:
    // Turns an absolute time into ticks and writes the step since the last event as a
    // variable-length number, returning its byte count. At 500000 µs a quarter, 250000 µs is 240
    // ticks. An earlier time gives delta 0, and 0x0FFFFFFF is the most that four variable-length
    // bytes hold.
    std::size_t deltaTo(std::int64_t micros, std::uint8_t* out) {
        const std::int64_t ticks =
            std::llround(double(micros) * kTicksPerQuarter / double(quarterMicros));
        const std::int64_t delta = std::max<std::int64_t>(ticks - lastTicks, 0);
        lastTicks += delta;
        return dotreel::writeVariableLength(
            std::uint32_t(std::min<std::int64_t>(delta, 0x0FFFFFFF)), out);
    }

    // The limit is checked before writing, so a refused event leaves both trackLength and the file
    // unchanged.
    bool writeTrack(const std::uint8_t* bytes, std::size_t count, std::string& error) {
        if (trackLength + count > dotreel::kMaxTrackLength) {
            error = "too many pages for one MIDI track";
            return false;
        }
        trackLength += count;
        return file.write(bytes, count, error);
    }

    // Writes a system exclusive event: the delta, then 0xF0, then the length of the rest, then the
    // message minus its first byte, which the 0xF0 replaces.
    bool writeMessage(std::int64_t micros, std::span<const std::uint8_t> message,
                      std::string& error) {
        std::array<std::uint8_t, 16 + 128> event{};
        std::size_t size = deltaTo(micros, event.data());
        event[size++] = 0xF0;
        size += dotreel::writeVariableLength(std::uint32_t(message.size() - 1), &event[size]);
        std::memcpy(&event[size], message.data() + 1, message.size() - 1);
        size += message.size() - 1;
        return writeTrack(event.data(), size, error);
    }

    // Format Y needs no show message; otherwise the show message follows the page message after
    // showDelayMicros.
    bool writeFrame(const PageFrame& page, std::int64_t nextStart, std::string& error) {
        if (!writeMessage(page.startMicros, encoder.pageMessage(page.rows), error))
            return false;
        if (encoder.messageFormat() == MessageFormat::Y)
            return true;
        return writeMessage(page.startMicros + showDelayMicros(page.startMicros, nextStart),
                            encoder.showMessage(), error);
    }

    PageEncoder& encoder;
    std::uint32_t quarterMicros;
    TemporaryFile file;
    std::optional<PageFrame> pending;
    std::int64_t lastTicks = 0;
    std::uint64_t trackLength = 0;
};

} // namespace

// The extension is lowercased so ".TXT" or ".Mid" match; a path with no file name, such as one
// ending in a separator, gives nothing.
std::optional<OutputKind> outputKindFor(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (path.stem().empty())
        return std::nullopt;
    if (extension == ".txt")
        return OutputKind::HexText;
    if (extension == ".mid" || extension == ".midi")
        return OutputKind::MidiFile;
    return std::nullopt;
}

// For example, 120 bpm gives 500000; the value is clamped to 1..0xFFFFFF because the tempo event
// holds three bytes.
std::uint32_t microsPerQuarter(double tempoBpm) {
    return std::uint32_t(std::clamp<long long>(std::llround(60e6 / tempoBpm), 1, 0xFFFFFF));
}

// Pages 30000 µs apart give 15000, pages 200000 µs apart give 40000, and a next page at or before
// this one gives 0.
std::int64_t showDelayMicros(std::int64_t pageStart, std::int64_t nextStart) {
    return std::min(kDataSetGapMicros, std::max<std::int64_t>(nextStart - pageStart, 0) / 2);
}

// Any kind other than HexText gives a MIDI file; a failed open returns null with error set.
std::unique_ptr<PageOutput> createPageOutput(const fs::path& path, OutputKind kind,
                                             PageEncoder& encoder, double tempoBpm,
                                             std::string& error) {
    if (kind == OutputKind::HexText) {
        auto output = std::make_unique<HexTextOutput>(encoder);
        return output->open(path, error) ? std::move(output) : nullptr;
    }
    auto output = std::make_unique<MidiOutput>(encoder, tempoBpm);
    return output->open(path, error) ? std::move(output) : nullptr;
}

} // namespace dotframes
