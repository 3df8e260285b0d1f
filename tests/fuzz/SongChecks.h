#pragma once
// What every song the player accepts must satisfy, however damaged its file:
// events in time order inside the song's length, channel data within MIDI's
// ranges, and every SysEx event a whole F0 ... F7 message inside the pool.

#include <vector>

#include "FuzzSupport.h"
#include "Song.h"

namespace lumipane::fuzz {

inline void checkSong(const play::Song& song) {
    int64_t previous = 0;
    for (const play::SongEvent& event : song.events) {
        FUZZ_CHECK(event.sample >= previous);
        previous = event.sample;
        FUZZ_CHECK(event.sample <= play::kMaxSongSamples);
        FUZZ_CHECK(event.sample <= song.endSample);
        if (event.kind == play::SongEventKind::SysEx) {
            FUZZ_CHECK(event.sysexSize >= 2);
            FUZZ_CHECK(size_t(event.sysexOffset) + event.sysexSize <= song.sysexBytes.size());
            FUZZ_CHECK(song.sysexBytes[event.sysexOffset] == 0xF0);
            FUZZ_CHECK(song.sysexBytes[event.sysexOffset + event.sysexSize - 1] == 0xF7);
        } else {
            FUZZ_CHECK(event.channel < 16 && event.number < 128 && event.value < 128);
        }
    }
    FUZZ_CHECK(song.endSample >= previous);
    FUZZ_CHECK(song.endSample <= previous + play::kMaxTrailingSamples);
}

// The SysEx messages of a song, in order.
inline std::vector<std::vector<uint8_t>> songMessages(const play::Song& song) {
    std::vector<std::vector<uint8_t>> messages;
    for (const play::SongEvent& event : song.events)
        if (event.kind == play::SongEventKind::SysEx)
            messages.emplace_back(song.sysexBytes.begin() + event.sysexOffset,
                                  song.sysexBytes.begin() + event.sysexOffset + event.sysexSize);
    return messages;
}

} // namespace lumipane::fuzz
