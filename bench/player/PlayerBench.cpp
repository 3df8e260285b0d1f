// Speed of lumipane-play on a busy 10-minute song: every channel playing
// eighth notes, a dot page every beat, program changes, volume and expression
// moves and a text message every two bars, played as fast as possible with its
// text frames written to /dev/null. The counter x_realtime is song seconds
// played per second of wall time.

#include "PlayCommand.h"

#include <benchmark/benchmark.h>

#include "MidiVarLength.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Ticks per quarter note; the header stores it as the division bytes 480 >> 8 = 0x01 and 480 &
// 0xFF = 0xE0, and each display message is this many ticks after the last.
constexpr int kTicksPerQuarter = 480;
// kQuarters and kSongSeconds must agree: 1200 quarters at half a second each is 600 seconds, and
// x_realtime is computed from kSongSeconds alone.
constexpr int kQuarters = 1200; // 10 minutes at the default 120 beats per minute
constexpr double kSongSeconds = 600.0;

using lumipane::bench::appendVarLength;

// Sums the bytes from `from` to the end and returns what brings that sum to a multiple of 128: a
// sum of 300 gives 300 % 128 = 44 and 128 - 44 = 84, and a sum already divisible by 128 gives 0
// through the outer % 128.
uint8_t rolandChecksum(const Bytes& bytes, size_t from) {
    unsigned sum = 0;
    for (size_t i = from; i < bytes.size(); ++i)
        sum += bytes[i];
    return uint8_t((128 - sum % 128) % 128);
}

// Writes a file sysex event: the delta, F0, then a variable-length count and the message after its
// leading F0, so the count includes the closing F7; the message must begin with F0 and be
// non-empty.
void appendSysex(Bytes& track, uint32_t delta, const Bytes& message) {
    appendVarLength(track, delta);
    track.push_back(0xF0);
    appendVarLength(track, uint32_t(message.size() - 1));
    track.insert(track.end(), message.begin() + 1, message.end());
}

// The checksum starts at index 5, so it covers the address bytes 10 a b and the data but not the
// header F0 41 10 45 12.
Bytes rolandDisplay(uint8_t a, uint8_t b, const Bytes& data) {
    Bytes message = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, a, b};
    for (uint8_t byte : data)
        message.push_back(byte);
    message.push_back(rolandChecksum(message, 5));
    message.push_back(0xF7);
    return message;
}

// Each track's length is only known once it is complete, so both tracks are built in memory and
// their MTrk headers are written afterwards.
Bytes busySong() {
    // Track 1: display messages, one per quarter note.
    Bytes display;
    for (int q = 0; q < kQuarters; ++q) {
        // Every eighth quarter (two bars of four) carries a text and every other quarter a 64-byte
        // dot page; only the first text has delta 0.
        if (q % 8 == 0) {
            const std::string text = "Bar " + std::to_string(q / 4 + 1) + " of a long song ...";
            appendSysex(display, q == 0 ? 0 : kTicksPerQuarter,
                        rolandDisplay(0x00, 0x00, Bytes(text.begin(), text.end())));
        } else {
            Bytes dots(64);
            for (size_t i = 0; i < dots.size(); ++i)
                dots[i] = uint8_t((i * 7 + size_t(q)) & 0x1F);
            appendSysex(display, kTicksPerQuarter, rolandDisplay(0x01, 0x00, dots));
        }
    }
    // Track 2: notes and controllers, an eighth note apart on every channel.
    Bytes notes;
    // Only the first note-on of each eighth carries the 240-tick gap; the other 15 note-ons and
    // the controller events follow at delta 0.
    uint32_t pending = 0;
    for (int eighth = 0; eighth < kQuarters * 2; ++eighth) {
        for (int channel = 0; channel < 16; ++channel) {
            appendVarLength(notes, pending);
            pending = 0;
            // Pitches stay in 48..83 and velocities in 30..126, so no note-on has velocity 0;
            // every event has its own status byte.
            notes.insert(notes.end(),
                         {uint8_t(0x90 | channel), uint8_t(48 + (eighth + channel) % 36),
                          uint8_t(30 + (eighth * 13 + channel * 5) % 97)});
        }
        // Once a bar: a program change on channel 1, CC 7 on channel 2 and CC 11 on channel 3,
        // their values wrapped into 0..127 by % 128.
        if (eighth % 8 == 0) {
            notes.insert(notes.end(), {0x00, 0xC0, uint8_t((eighth / 8) % 128)});
            notes.insert(notes.end(), {0x00, 0xB1, 0x07, uint8_t(eighth % 128)});
            notes.insert(notes.end(), {0x00, 0xB2, 0x0B, uint8_t(127 - eighth % 128)});
        }
        pending = kTicksPerQuarter / 2;
    }

    Bytes file = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, kTicksPerQuarter >> 8, kTicksPerQuarter & 0xFF};
    for (Bytes* track : {&display, &notes}) {
        // The end-of-track event is added before the length is taken, so the MTrk length counts
        // it.
        track->insert(track->end(), {0x00, 0xFF, 0x2F, 0x00});
        const size_t length = track->size();
        // The track length is written big-endian in four bytes.
        file.insert(file.end(), {'M', 'T', 'r', 'k', uint8_t(length >> 24), uint8_t(length >> 16),
                                 uint8_t(length >> 8), uint8_t(length)});
        file.insert(file.end(), track->begin(), track->end());
    }
    return file;
}

// The song is built and written once; each timed iteration runs the whole command, parsing and
// playing the file.
void BM_PlayTenMinuteSong(benchmark::State& state) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "lumipane-play-bench-song.mid";
    const Bytes song = busySong();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));

    for (auto _ : state) {
        lumipane::play::PlayStreams streams;
        // Both streams go to /dev/null so writing the text frames to a terminal is not part of the
        // time.
        streams.out = std::fopen("/dev/null", "w");
        streams.err = std::fopen("/dev/null", "w");
        const int status = lumipane::play::runPlayCommand(
            {"--plugin", LUMIPANE_BUNDLE_PATH, "--fast", path.string()}, "", streams);
        std::fclose(streams.out);
        std::fclose(streams.err);
        // The first non-zero exit marks the benchmark failed and ends the loop.
        if (status != 0) {
            state.SkipWithError("lumipane-play failed");
            break;
        }
    }
    std::filesystem::remove(path);
    // kIsRate divides by the measured time, wall time under UseRealTime: 3 runs in 1.5 s give 600
    // × 3 / 1.5 = 1200.
    state.counters["x_realtime"] =
        benchmark::Counter(kSongSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayTenMinuteSong)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
