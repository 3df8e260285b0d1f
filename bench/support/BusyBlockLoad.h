#pragma once
// The load of one busy 512-sample block at 44.1 kHz, shared by the engine's
// block benchmark and the plug-in's process benchmark so that their figures
// compare: 32 note-ons over the 16 channels, four display messages (two
// texts and two dot pages) and four parameter changes.

#include <cstdint>
#include <vector>

#include "ParameterChanges.h"
#include "SysexCodec.h"

namespace lumipane::bench {

using Bytes = std::vector<uint8_t>;

struct BusyNote {
    int32_t sampleOffset;
    int32_t channel;
    float velocity;
};

struct BusyMessage {
    int32_t sampleOffset;
    Bytes bytes; // F0 ... F7
};

struct BusyBlockLoad {
    std::vector<BusyNote> notes;
    std::vector<BusyMessage> messages;
    std::vector<ParameterChange> changes;
};

// A whole R-Format display message to address 10 a b.
inline Bytes rolandMessage(uint8_t a, uint8_t b, const Bytes& payload) {
    Bytes m = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, a, b};
    for (uint8_t byte : payload)
        m.push_back(byte);
    m.push_back(rolandChecksum(m.data() + 5, int32_t(m.size() - 5)));
    m.push_back(0xF7);
    return m;
}

inline Bytes textBytes(const char* s) {
    Bytes out;
    while (*s != '\0')
        out.push_back(uint8_t(*s++));
    return out;
}

inline BusyBlockLoad busyBlockLoad() {
    BusyBlockLoad load;
    for (int32_t i = 0; i < 32; ++i)
        load.notes.push_back({i * 15, i % 16, 0.4f});
    const Bytes messages[] = {
        rolandMessage(0x00, 0x00, textBytes("LUMIPANE")),
        rolandMessage(0x00, 0x00, textBytes("A TEXT TOO LONG FOR ONE LINE")),
        rolandMessage(0x01, 0x00, Bytes(64, 0x15)),
        rolandMessage(0x03, 0x40, Bytes(64, 0x0A)),
    };
    for (int32_t i = 0; i < 4; ++i)
        load.messages.push_back({100 * i, messages[i]});
    load.changes = {{channelParameterId(0, 7), 0.8},
                    {channelParameterId(3, 11), 0.6},
                    {channelParameterId(5, 130), 0.25},
                    {kBypassParameterId, 0.0}};
    return load;
}

} // namespace lumipane::bench
