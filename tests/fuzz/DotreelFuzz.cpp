// dotreel's line rule and file conversion. The rule must read a text alike
// whether it arrives whole, in pieces of any size or one line at a time; the
// converter's file must be a valid Standard MIDI File holding exactly those
// messages (read back by hand and by the player's reader), and a run that
// writes nothing must leave an existing output file alone.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ConvertFile.h"
#include "FuzzSupport.h"
#include "LineRule.h"
#include "MidiFileLayout.h"
#include "SmfReader.h"
#include "SongChecks.h"
#include "SysexFileReader.h"

using namespace lumipane;
using namespace lumipane::fuzz;
using Messages = std::vector<std::vector<uint8_t>>;

namespace {

Messages scanInPieces(std::string_view text, size_t piece) {
    Messages messages;
    const auto keep = [&](std::span<const uint8_t> bytes) {
        messages.emplace_back(bytes.begin(), bytes.end());
    };
    dotreel::LineScan scan;
    for (size_t at = 0; at < text.size(); at += piece)
        dotreel::scanText(scan, text.substr(at, piece), keep);
    dotreel::finishText(scan, keep);
    return messages;
}

void checkMessage(const std::vector<uint8_t>& message) {
    FUZZ_CHECK(message.size() >= 3 && message.size() <= dotreel::kMessageCapacity);
    FUZZ_CHECK(message.front() == 0xF0 && message.back() == 0xF7);
    for (size_t i = 1; i + 1 < message.size(); ++i)
        FUZZ_CHECK(message[i] < 0x80);
}

uint32_t readVariableLength(const std::vector<uint8_t>& file, size_t& at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        FUZZ_CHECK(at < file.size());
        const uint8_t byte = file[at++];
        value = value << 7 | (byte & 0x7Fu);
        if ((byte & 0x80) == 0)
            return value;
    }
    FUZZ_CHECK(!"variable-length quantity longer than four bytes");
    return 0;
}

// The converter's layout, checked byte by byte: the fixed head, a track
// length that matches the file, a sixteenth note before every F0 event and
// the end of track.
Messages readConvertedFile(const std::vector<uint8_t>& file) {
    FUZZ_CHECK(file.size() >= dotreel::kTrackDataOffset + dotreel::kEndOfTrack.size());
    FUZZ_CHECK(std::equal(dotreel::kFileHead.begin(), dotreel::kFileHead.end(), file.begin()));
    const uint32_t trackLength = uint32_t(file[18]) << 24 | uint32_t(file[19]) << 16 |
                                 uint32_t(file[20]) << 8 | uint32_t(file[21]);
    FUZZ_CHECK(trackLength == file.size() - dotreel::kTrackDataOffset);
    const size_t endOfTrack = file.size() - dotreel::kEndOfTrack.size();
    FUZZ_CHECK(std::equal(dotreel::kEndOfTrack.begin(), dotreel::kEndOfTrack.end(),
                          file.begin() + std::ptrdiff_t(endOfTrack)));
    Messages messages;
    size_t at = dotreel::kTrackDataOffset;
    while (at < endOfTrack) {
        FUZZ_CHECK(file[at++] == dotreel::kMessageDelta);
        FUZZ_CHECK(at < endOfTrack && file[at++] == 0xF0);
        const uint32_t length = readVariableLength(file, at);
        FUZZ_CHECK(length <= endOfTrack - at);
        std::vector<uint8_t> message{0xF0};
        message.insert(message.end(), file.begin() + std::ptrdiff_t(at),
                       file.begin() + std::ptrdiff_t(at + length));
        at += length;
        messages.push_back(std::move(message));
    }
    FUZZ_CHECK(at == endOfTrack);
    return messages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const size_t piece = data.ConsumeIntegralInRange<size_t>(1, 80);
    const std::string text = data.ConsumeRemainingBytesAsString();

    // Whole, in pieces, and line by line: one reading.
    const Messages whole = scanInPieces(text, text.size() + 1);
    FUZZ_CHECK(scanInPieces(text, piece) == whole);
    Messages byLine;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        const std::string_view line = std::string_view(text).substr(start, end - start);
        if (auto message = dotreel::readLineMessage(line))
            byLine.push_back(std::move(*message));
        // The player's copy of the rule agrees line for line.
        const std::optional<std::vector<uint8_t>> ours = dotreel::readLineMessage(line);
        FUZZ_CHECK(play::parseHexSysexLine(line) == ours.value_or(std::vector<uint8_t>{}));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    FUZZ_CHECK(byLine == whole);
    for (const auto& message : whole)
        checkMessage(message);

    // The conversion, over an output that exists already.
    const std::filesystem::path input = scratchDirectory() / "input.txt";
    const std::filesystem::path output = scratchDirectory() / "output.mid";
    writeWholeFile(input, text.data(), text.size());
    const char kEarlier[] = "earlier output";
    writeWholeFile(output, kEarlier, sizeof kEarlier);
    const dotreel::ConvertResult result = dotreel::convertFile(input, output);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(scratchDirectory()))
        ++entries;
    FUZZ_CHECK(entries == 2); // no temporary file left behind
    const std::vector<uint8_t> written = readWholeFile(output);
    if (whole.empty()) {
        FUZZ_CHECK(result.outcome == dotreel::ConvertOutcome::NoMessage);
        FUZZ_CHECK(written == std::vector<uint8_t>(kEarlier, kEarlier + sizeof kEarlier));
        return 0;
    }
    FUZZ_CHECK(result.outcome == dotreel::ConvertOutcome::Written);
    FUZZ_CHECK(result.messageCount == whole.size());
    FUZZ_CHECK(readConvertedFile(written) == whole);

    // The player reads the converted file as it reads the text itself.
    const play::SongLoad fromMidi = play::readMidiFile(written);
    const play::SongLoad fromText = play::readHexTextFile({text.begin(), text.end()});
    FUZZ_CHECK(fromMidi.ok() && fromText.ok());
    checkSong(fromMidi.song);
    checkSong(fromText.song);
    FUZZ_CHECK(songMessages(fromMidi.song) == whole);
    FUZZ_CHECK(songMessages(fromText.song) == whole);
    FUZZ_CHECK(fromMidi.song.events.size() == fromText.song.events.size());
    for (size_t i = 0; i < fromMidi.song.events.size(); ++i)
        FUZZ_CHECK(fromMidi.song.events[i].sample == fromText.song.events[i].sample);
    FUZZ_CHECK(fromMidi.song.endSample == fromText.song.endSample);
    return 0;
}
