#include "MidiEvents.h"

namespace lumipane::lv2 {

namespace {

constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kSysexStart = 0xF0;

// A 7-bit value as the normalised value a host's MIDI mapping would send;
// sevenBitValue turns it back into the same number.
double normalised(uint8_t value) {
    return double(value & 0x7F) / 127.0;
}

} // namespace

bool engineEventFromMidi(const uint8_t* bytes, uint32_t size, int32_t frame, EngineEvent& event,
                         ParameterChange& change) {
    if (!bytes || size == 0)
        return false;
    event = EngineEvent{};
    event.sampleOffset = frame;
    const uint8_t status = bytes[0];
    if (status == kSysexStart) {
        // The engine takes a size in int32_t; no real display message comes close.
        if (size > 0x7FFFFFFFu)
            return false;
        event.type = EngineEventType::Sysex;
        event.bytes = bytes;
        event.size = int32_t(size);
        return true;
    }
    const int32_t channel = status & 0x0F;
    switch (status & 0xF0) {
    case kNoteOn:
        // Velocity 0 is a note-off by MIDI's running-status convention.
        if (size < 3 || (bytes[2] & 0x7F) == 0)
            return false;
        event.type = EngineEventType::NoteOn;
        event.channel = channel;
        event.velocity = float(bytes[2] & 0x7F) / 127.0f;
        return true;
    case kControlChange: {
        if (size < 3)
            return false;
        const uint32_t controller = bytes[1] & 0x7F;
        if (controller != kVolumeController && controller != kExpressionController)
            return false;
        change = ParameterChange{channelParameterId(channel, controller), normalised(bytes[2])};
        event.type = EngineEventType::Change;
        event.change = &change;
        return true;
    }
    case kProgramChange:
        if (size < 2)
            return false;
        change = ParameterChange{channelParameterId(channel, kProgramChangeController),
                                 normalised(bytes[1])};
        event.type = EngineEventType::Change;
        event.change = &change;
        return true;
    default:
        return false;
    }
}

} // namespace lumipane::lv2
