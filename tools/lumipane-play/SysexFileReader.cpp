#include "SysexFileReader.h"

#include "MessageFiles.h"
#include "SysexChecksum.h"
#include "ToolConventions.h"

#include "SongTiming.h"
#include <string>

namespace lumipane::play {
namespace {

// dotreel's message buffer bounds how many pairs a line may give.
constexpr size_t kMaxLinePairs = 256;
// A sixteenth note apart, this many messages fill 24 hours; reading stops
// one past it so that a huge file of tiny messages is refused without
// holding all of them.
constexpr size_t kMaxMessages = size_t(kMaxSongSamples / (kSampleRate / 8)) + 1;

// Places messages a sixteenth note apart, the first one sixteenth after the start.
SongLoad songFromMessages(const std::vector<std::vector<uint8_t>>& messages) {
    SongLoad load;
    SongTiming timing;
    timing.ticksPerQuarter = kMessageTicksPerQuarter;
    prepareTiming(timing);
    int64_t tick = 0;
    for (const auto& message : messages) {
        tick += kMessageSpacingTicks;
        addSysexEvent(load.song, tickToSample(timing, tick, kSampleRate), message.data(),
                      message.size());
    }
    // dotreel ends its track one more sixteenth after the last message.
    load.song.endSample = tickToSample(timing, tick + kMessageSpacingTicks, kSampleRate);
    if (!finishSong(load.song)) {
        load.song = Song{};
        load.error = "the song is longer than 24 hours";
    }
    return load;
}

} // namespace

SongLoad readSyxFile(const std::vector<uint8_t>& fileBytes) {
    std::vector<std::vector<uint8_t>> messages;
    std::vector<uint8_t> current;
    bool inMessage = false;
    for (uint8_t byte : fileBytes) {
        if (byte == 0xF0) {
            current.assign(1, byte); // a new F0 abandons an unfinished message
            inMessage = true;
        } else if (!inMessage) {
            continue;
        } else if (byte == 0xF7) {
            current.push_back(byte);
            messages.push_back(std::move(current));
            if (messages.size() > kMaxMessages)
                break;
            current.clear();
            inMessage = false;
        } else if (byte >= 0x80) {
            current.clear();
            inMessage = false;
        } else {
            current.push_back(byte);
        }
    }
    if (messages.empty()) {
        SongLoad load;
        load.error = "no complete SysEx message (F0 ... F7) in the file";
        return load;
    }
    return songFromMessages(messages);
}

std::vector<uint8_t> parseHexSysexLine(std::string_view line) {
    // The pairs are the leftmost non-overlapping "[0-9A-F]{2}" matches, the
    // same reading the plug-in gives a hex text.
    uint8_t pairs[kMaxLinePairs];
    const int32_t count = parseHexPairs(line, int32_t(kMaxLinePairs), pairs);
    std::vector<uint8_t> bytes(pairs, pairs + count);
    if (bytes.size() < 3 || bytes[0] != 0xF0 || bytes[1] > 0x7F)
        return {};
    for (size_t i = 2; i + 1 < bytes.size(); ++i) {
        if (bytes[i] > 0x7F) {
            bytes[i] = 0xF7;
            bytes.resize(i + 1);
            return bytes;
        }
    }
    if (bytes.back() != 0xF7)
        return {};
    return bytes;
}

namespace {

// The messages of the hex lines in `text`, one a line, at most one past the limit;
// `checksums` is told the line of each.
std::vector<std::vector<uint8_t>> hexLineMessages(std::string_view text,
                                                  lumipane::tools::ChecksumFindings& checksums) {
    std::vector<std::vector<uint8_t>> messages;
    size_t line = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        ++line;
        std::vector<uint8_t> message = parseHexSysexLine(text.substr(0, end));
        if (!message.empty()) {
            checksums.check(message, [line] { return "line " + std::to_string(line); });
            messages.push_back(std::move(message));
        }
        if (messages.size() > kMaxMessages || end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return messages;
}

} // namespace

SongLoad readHexTextFile(const std::vector<uint8_t>& fileBytes) {
    const std::string_view text(reinterpret_cast<const char*>(fileBytes.data()), fileBytes.size());
    lumipane::tools::ChecksumFindings checksums("line");
    const std::vector<std::vector<uint8_t>> messages = hexLineMessages(text, checksums);
    if (messages.empty()) {
        SongLoad load;
        load.error = "no hex SysEx line (F0 ... F7) in the file";
        // Lower-case digits are the likeliest reason: say so when they are.
        std::string upper(text);
        for (char& c : upper)
            if (c >= 'a' && c <= 'f')
                c = char(c - 'a' + 'A');
        lumipane::tools::ChecksumFindings ignored("line");
        if (!hexLineMessages(upper, ignored).empty())
            load.error += std::string(": ") + lumipane::tools::kUpperCaseHexHint;
        return load;
    }
    SongLoad load = songFromMessages(messages);
    if (load.ok())
        load.warning = checksums.report();
    return load;
}

} // namespace lumipane::play
