#pragma once
// Standard MIDI File images built in memory for the song-reading and
// end-to-end tests.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace lumipane::play {

// A Standard MIDI File image; each track gets its end-of-track event appended.
inline std::vector<uint8_t> makeSmf(int format, int division,
                                    const std::vector<std::vector<uint8_t>>& tracks) {
    std::vector<uint8_t> file = {'M',
                                 'T',
                                 'h',
                                 'd',
                                 0,
                                 0,
                                 0,
                                 6,
                                 0,
                                 uint8_t(format),
                                 0,
                                 uint8_t(tracks.size()),
                                 uint8_t(division >> 8),
                                 uint8_t(division)};
    for (std::vector<uint8_t> track : tracks) {
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        const std::size_t length = track.size();
        file.insert(file.end(), {'M', 'T', 'r', 'k', uint8_t(length >> 24), uint8_t(length >> 16),
                                 uint8_t(length >> 8), uint8_t(length)});
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

// 500 ticks per quarter at the default tempo: one tick is one millisecond.
constexpr int kTicksPerMs = 500;

inline void appendVarLength(std::vector<uint8_t>& track, uint32_t value) {
    std::vector<uint8_t> reversed = {uint8_t(value & 0x7F)};
    while ((value >>= 7) != 0)
        reversed.push_back(uint8_t(0x80 | (value & 0x7F)));
    track.insert(track.end(), reversed.rbegin(), reversed.rend());
}

// A Standard MIDI File of SysEx messages (each from its F0 to its F7) at the given
// song times (ms, ascending).
inline std::vector<uint8_t>
timedSong(const std::vector<std::pair<int, std::vector<uint8_t>>>& messages) {
    std::vector<uint8_t> track;
    int now = 0;
    for (const auto& [millis, message] : messages) {
        appendVarLength(track, uint32_t(millis - now));
        now = millis;
        track.push_back(0xF0);
        appendVarLength(track, uint32_t(message.size() - 1));
        track.insert(track.end(), message.begin() + 1, message.end());
    }
    return makeSmf(0, kTicksPerMs, {track});
}

} // namespace lumipane::play
