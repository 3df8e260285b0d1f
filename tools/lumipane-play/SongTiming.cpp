/*
 * Turns MIDI file ticks into sample positions with 128-bit integer arithmetic. timingFromDivision
 * chooses metrical or SMPTE time from the header word. prepareTiming must then run once the tempo
 * map is complete: it sorts the map and stores running sums of ticks times tempo. tickToSample
 * finds the last change at or before a tick, adds the remaining ticks at that tempo, and divides
 * only once at the end, so rounding never accumulates.
 */
#include "SongTiming.h"

#include <algorithm>
#include <limits>

namespace lumipane::play {
namespace {

// Absurd tick counts must stay absurd: a wrapped sample position could land
// inside the song and play an event that belongs billions of years later.
int64_t saturatedSample(__int128 sample) {
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    constexpr int64_t highest = std::numeric_limits<int64_t>::max();
    return sample > highest ? highest : sample < lowest ? lowest : int64_t(sample);
}

} // namespace

bool timingFromDivision(int division, SongTiming& timing) {
    timing = SongTiming{};
    // Example: division 480 (0x01E0) gives 480 ticks per quarter note.
    if ((division & 0x8000) == 0) {
        if (division == 0)
            return false;
        timing.ticksPerQuarter = division;
        return true;
    }
    // The high byte is a negative two's-complement rate: for 0xE728, 0xE7 as int8_t is -25, giving
    // 25 frames per second, with 0x28 = 40 ticks per frame, which is 1000 ticks per second.
    const int framesPerSecond = -int(int8_t(uint8_t(division >> 8)));
    const int ticksPerFrame = division & 0xFF;
    if (ticksPerFrame == 0)
        return false;
    // Zero here is what tells tickToSample to use the SMPTE fraction.
    timing.ticksPerQuarter = 0;
    switch (framesPerSecond) {
    case 24:
    case 25:
    case 30:
        timing.smpteTicksPerSecondNum = int64_t(framesPerSecond) * ticksPerFrame;
        timing.smpteTicksPerSecondDen = 1;
        return true;
    case 29: // 30 drop-frame: 29.97 frames per second
        timing.smpteTicksPerSecondNum = int64_t(30000) * ticksPerFrame;
        timing.smpteTicksPerSecondDen = 1001;
        return true;
    default:
        return false;
    }
}

void prepareTiming(SongTiming& timing) {
    // A stable sort keeps file order at equal ticks, and upper_bound in tickToSample picks the
    // last of them.
    std::stable_sort(timing.tempos.begin(), timing.tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    timing.scaledMicrosAt.clear();
    __int128 sum = 0;
    int64_t lastTick = 0;
    // The segment before the first change runs at the default tempo from tick 0. Example: at 480
    // ticks per quarter, a change at tick 960 stores 960 x 500000 = 480,000,000, which is one
    // second times 480.
    int64_t tempo = kDefaultMicrosPerQuarter;
    for (const TempoChange& change : timing.tempos) {
        sum += __int128(change.tick - lastTick) * tempo;
        timing.scaledMicrosAt.push_back(sum);
        lastTick = change.tick;
        tempo = change.microsPerQuarter;
    }
}

int64_t tickToSample(const SongTiming& timing, int64_t tick, int64_t sampleRate) {
    if (timing.ticksPerQuarter == 0) {
        // Example: at 1000 ticks per second and rate 48000, tick 1000 gives 1000 x 48000 x 1 /
        // 1000 = 48000.
        return saturatedSample(__int128(tick) * sampleRate * timing.smpteTicksPerSecondDen /
                               timing.smpteTicksPerSecondNum);
    }
    // Last tempo change at or before the tick.
    const auto after =
        std::upper_bound(timing.tempos.begin(), timing.tempos.end(), tick,
                         [](int64_t t, const TempoChange& change) { return t < change.tick; });
    __int128 scaledMicros;
    if (after == timing.tempos.begin()) {
        scaledMicros = __int128(tick) * kDefaultMicrosPerQuarter;
    } else {
        const size_t index = size_t(after - timing.tempos.begin()) - 1;
        const TempoChange& change = timing.tempos[index];
        scaledMicros =
            timing.scaledMicrosAt[index] + __int128(tick - change.tick) * change.microsPerQuarter;
    }
    // Example: tick 480 at the default tempo, 480 ticks per quarter and rate 44100 gives 480 x
    // 500000 x 44100 / (480 x 1000000) = 22050.
    return saturatedSample(scaledMicros * sampleRate /
                           (__int128(timing.ticksPerQuarter) * 1000000));
}

} // namespace lumipane::play
