#pragma once
// The songs of the player's picture benchmarks: a new dot page every 35 ms, so the
// display changes at nearly every frame (a band moving across the matrix) or
// hardly at all (a single dot walking it).

#include "MidiVarLength.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace lumipane::bench {

using Bytes = std::vector<uint8_t>;

inline constexpr int kPageMillis = 35;
// 500 ticks per quarter at the default 500000 us per quarter: one tick is 1 ms.
inline constexpr int kTicksPerQuarter = 500;

// How much of the matrix each page changes.
enum class Motion { Band = 0, Dot = 1 };

// Dot page 1 in R-Format, different from the page before: a diagonal band moving
// one step a page changes most dots (the whole matrix is re-encoded), a single
// dot walking the matrix changes two.
inline Bytes movingPage(Motion motion, int step) {
    Bytes message = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x01, 0x00};
    for (int group = 0; group < 4; ++group)
        for (int row = 0; row < 16; ++row) {
            uint8_t bits = 0;
            for (int bit = 0; bit < (group < 3 ? 5 : 1); ++bit) {
                const int column = group * 5 + bit;
                const bool lit = motion == Motion::Band
                                     ? (column + row + step) % 6 < 2
                                     : row == (step / 16) % 16 && column == step % 16;
                if (lit)
                    bits |= uint8_t(0x10 >> bit);
            }
            message.push_back(bits);
        }
    unsigned sum = 0;
    for (size_t i = 5; i < message.size(); ++i)
        sum += message[i];
    message.push_back(uint8_t((128 - sum % 128) % 128));
    message.push_back(0xF7);
    return message;
}

inline Bytes pageSong(Motion motion, int seconds) {
    Bytes track;
    const int pages = seconds * 1000 / kPageMillis;
    for (int page = 0; page < pages; ++page) {
        appendVarLength(track, page == 0 ? 0 : kPageMillis);
        const Bytes message = movingPage(motion, page);
        track.push_back(0xF0);
        appendVarLength(track, uint32_t(message.size() - 1));
        track.insert(track.end(), message.begin() + 1, message.end());
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    const size_t length = track.size();
    const uint8_t header[] = {'M',
                              'T',
                              'h',
                              'd',
                              0,
                              0,
                              0,
                              6,
                              0,
                              0,
                              0,
                              1,
                              kTicksPerQuarter >> 8,
                              kTicksPerQuarter & 0xFF,
                              'M',
                              'T',
                              'r',
                              'k',
                              uint8_t(length >> 24),
                              uint8_t(length >> 16),
                              uint8_t(length >> 8),
                              uint8_t(length)};
    Bytes file(sizeof header + length);
    std::copy(std::begin(header), std::end(header), file.begin());
    std::copy(track.begin(), track.end(), file.begin() + std::ptrdiff_t(sizeof header));
    return file;
}

} // namespace lumipane::bench
