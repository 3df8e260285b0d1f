#pragma once
// Standard MIDI File variable-length quantities, for benchmarks that build songs.

#include <cstdint>
#include <vector>

namespace lumipane::bench {

// Appends `value` in groups of seven bits, most significant first, each but the last
// with its top bit set.
inline void appendVarLength(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count-- > 0)
        out.push_back(uint8_t(groups[count] | (count > 0 ? 0x80 : 0)));
}

} // namespace lumipane::bench
