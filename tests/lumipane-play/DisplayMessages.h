#pragma once
// Display messages and song files made of them, for the tests that play songs
// through the built plug-in.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lumipane::play {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<std::string>; // 16 rows of '#' and '.'

inline const Rows kHeart = {
    "................", "..####....####..", ".######..######.", "################",
    "################", "################", ".##############.", "..############..",
    "...##########...", "....########....", ".....######.....", "......####......",
    ".......##.......", "................", "#..............#", "#.#.#.#..#.#.#.#",
};

inline uint16_t rowWord(const std::string& row) {
    uint16_t word = 0;
    for (int column = 0; column < 16; ++column)
        if (row[size_t(column)] == '#')
            word |= uint16_t(0x8000u >> column);
    return word;
}

inline uint8_t rolandChecksum(const Bytes& bytes, size_t from) {
    unsigned sum = 0;
    for (size_t i = from; i < bytes.size(); ++i)
        sum += bytes[i];
    return uint8_t((128 - sum % 128) % 128);
}

// R-Format data set to the display: address 10 a b, then the data.
inline Bytes rolandDisplay(uint8_t deviceByte, uint8_t a, uint8_t b, const Bytes& data) {
    Bytes message = {0xF0, 0x41, deviceByte, 0x45, 0x12, 0x10, a, b};
    for (uint8_t byte : data)
        message.push_back(byte);
    message.push_back(rolandChecksum(message, 5));
    message.push_back(0xF7);
    return message;
}

// Dot page 1 (address 10 01 00): five columns per byte group, column 15 alone.
inline Bytes rolandPage(const Rows& rows) {
    Bytes data(64, 0);
    for (int i = 0; i < 16; ++i) {
        const uint16_t word = rowWord(rows[size_t(i)]);
        data[size_t(i)] = (word >> 11) & 0x1F;
        data[size_t(16 + i)] = (word >> 6) & 0x1F;
        data[size_t(32 + i)] = (word >> 1) & 0x1F;
        data[size_t(48 + i)] = uint8_t((word & 1) << 4);
    }
    return rolandDisplay(0x10, 0x01, 0x00, data);
}

// One line of a hex text song.
inline std::string hexLine(const Bytes& bytes) {
    std::string line;
    char pair[4];
    for (uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X ", byte);
        line += pair;
    }
    line.back() = '\n';
    return line;
}

} // namespace lumipane::play
