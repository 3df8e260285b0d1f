/*
 * Encodes the two variable parts of the written file: message lengths and the track length.
 */
#include "MidiFileLayout.h"

namespace dotreel {

// Counts seven-bit groups until the rest is zero, then writes them from the top: 300 needs two
// groups, written as 82 2C.
std::size_t writeVariableLength(std::uint32_t value, std::uint8_t* out) {
    std::size_t groups = 1;
    while (groups < 5 && (value >> (7 * groups)) != 0)
        ++groups;
    for (std::size_t i = 0; i < groups; ++i) {
        const auto group = static_cast<std::uint8_t>((value >> (7 * (groups - 1 - i))) & 0x7F);
        out[i] = i + 1 < groups ? static_cast<std::uint8_t>(group | 0x80) : group;
    }
    return groups;
}

std::array<std::uint8_t, 4> trackLengthField(std::uint32_t length) {
    return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

} // namespace dotreel
