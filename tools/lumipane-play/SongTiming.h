#pragma once
// Conversion of Standard MIDI File ticks to sample positions, exact in integer
// arithmetic so that events land on the same sample however long the song is.

#include <cstdint>
#include <vector>

namespace lumipane::play {

// The file format's default: 120 beats per minute until a tempo event says otherwise.
inline constexpr int64_t kDefaultMicrosPerQuarter = 500000;

struct TempoChange {
    int64_t tick = 0;
    int64_t microsPerQuarter = kDefaultMicrosPerQuarter;
};

struct SongTiming {
    // Metrical time: ticks per quarter note, with the tempo map below.
    int64_t ticksPerQuarter = 480;
    // Time-code time (ticksPerQuarter 0): ticks per second as a fraction, so
    // that 29.97 frames per second stays exact.
    int64_t smpteTicksPerSecondNum = 0;
    int64_t smpteTicksPerSecondDen = 1;
    std::vector<TempoChange> tempos; // sorted by tick; see prepareTiming
    // Filled by prepareTiming: microseconds x ticksPerQuarter at each tempo change.
    std::vector<__int128> scaledMicrosAt;
};

// Builds timing from the header's division word: bit 15 clear gives ticks per
// quarter note, set gives SMPTE frames per second (negated) and ticks per frame.
// Returns false for a division that names no time base (0 ticks, unknown rate).
bool timingFromDivision(int division, SongTiming& timing);

// Sorts the tempo map (later entries win at equal ticks) and precomputes the
// running sums; call once after all tempo changes are known.
void prepareTiming(SongTiming& timing);

// Sample position of a tick at the given sample rate, rounded down; positions
// beyond 64 bits saturate rather than wrap.
int64_t tickToSample(const SongTiming& timing, int64_t tick, int64_t sampleRate);

} // namespace lumipane::play
