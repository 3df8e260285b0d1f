#pragma once
// Small builders shared by the codec and block-step tests: messages as the
// bytes after F0, exactly as the block step hands them to a decoder.

#include <cstdint>
#include <string>
#include <vector>

#include "DisplayEngine.h"
#include "SysexCodec.h"

namespace lumipane::testing {

using Bytes = std::vector<uint8_t>;

// "F0 41 10" -> {F0, 41, 10}.
inline Bytes hexBytes(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size(); i += 3)
        out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

inline Bytes textBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// R-Format data set to address 10 a b, after F0: with checksum and F7.
inline Bytes rolandDisplay(uint8_t a, uint8_t b, const Bytes& payload, uint8_t device = 0x10) {
    Bytes out = {0x41, device, 0x45, 0x12, 0x10, a, b};
    for (uint8_t byte : payload) // (insert() trips a false array-bounds warning in g++ 12)
        out.push_back(byte);
    out.push_back(rolandChecksum(out.data() + 4, int32_t(out.size() - 4)));
    out.push_back(0xF7);
    return out;
}

// Y-Format parameter change to address hi mid lo, after F0: with F7.
inline Bytes yamahaDisplay(uint8_t hi, uint8_t mid, uint8_t lo, const Bytes& payload,
                           uint8_t device = 0x10) {
    Bytes out = {0x43, device, 0x4C, hi, mid, lo};
    for (uint8_t byte : payload) // (insert() trips a false array-bounds warning in g++ 12)
        out.push_back(byte);
    out.push_back(0xF7);
    return out;
}

inline void decodeR(DisplayEngine& engine, const Bytes& message, int32_t offset = 0) {
    decodeRolandSysex(engine, message.data(), int32_t(message.size()), offset);
}

inline void decodeY(DisplayEngine& engine, const Bytes& message, int32_t offset = 0) {
    decodeYamahaSysex(engine, message.data(), int32_t(message.size()), offset);
}

// The 16 characters the LCD's text line shows.
inline std::string textLine(const DisplayEngine& engine) {
    std::string line;
    for (int i = 0; i < kTextLineLength; ++i)
        line += stripChar(engine, engine.textWindowPos + i);
    return line;
}

} // namespace lumipane::testing
