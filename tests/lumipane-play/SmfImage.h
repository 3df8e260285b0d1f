#pragma once
// Standard MIDI File images built in memory for the song-reading and
// end-to-end tests.

#include <cstddef>
#include <cstdint>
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

} // namespace lumipane::play
