/*
 * Applies one block's host parameter changes to the engine in list order. A channel parameter ID
 * carries the channel in bits 8..11 and the controller in its low byte. Volume and expression each
 * recompute the channel's gain and flag a channel event. A program change rewrites the instrument
 * line. The bypass ID toggles the caller's flag and restarts the frame counters whenever that flag
 * changes.
 */
#include "ParameterChanges.h"

#include <cmath>
#include <cstring>

#include "InstrumentNames.h"

namespace lumipane {

namespace {

void setGain(ChannelState& channel) {
    // Recomputed from both factors whenever either one changes, so the gain always matches the
    // latest pair.
    channel.gain = float(channel.volume * channel.expression) / kGainDivisor;
}

void applyProgram(DisplayEngine& engine, ChannelState& channel, int32_t program) {
    channel.program = program;
    const char* line = instrumentName(program);
    std::memcpy(engine.instrumentLine, line, kTextLineLength);
    // A scroll ends on its own copy of the name, which must follow too.
    if (engine.textMode == TextMode::Scroll)
        std::memcpy(engine.lineTailPtr, line, kTextLineLength);
}

void applyChannelChange(DisplayEngine& engine, uint32_t id, double value) {
    // For example, channelParameterId(3, 7) = 0x10307 gives channel (0x10307 >> 8) & 15 = 3 and
    // controller 7, which is volume.
    const int32_t c = int32_t((id >> 8) & 15);
    ChannelState& channel = engine.channels[c];
    switch (id & 0xFF) {
    case kVolumeController:
        channel.volume = sevenBitValue(value);
        setGain(channel);
        engine.channelEventFlags[c] = 1;
        break;
    case kExpressionController:
        channel.expression = sevenBitValue(value);
        setGain(channel);
        engine.channelEventFlags[c] = 1;
        break;
    case kProgramChangeController:
        applyProgram(engine, channel, sevenBitValue(value));
        break;
    default:
        break;
    }
}

} // namespace

int32_t sevenBitValue(double normalised) {
    // NaN fails both comparisons and ends up at 0.
    const double clamped = normalised > 0.0 ? (normalised < 1.0 ? normalised : 1.0) : 0.0;
    // Rounds half up: 0.5 gives trunc(63.5 + 0.5) = 64.
    return int32_t(std::trunc(clamped * 127.0 + 0.5));
}

void applyParameterChanges(DisplayEngine& engine, const ParameterChange* changes, int32_t count,
                           bool& bypass) {
    if (changes == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        const ParameterChange& change = changes[i];
        // Bit 16 marks a channel parameter; the bypass ID 0x1000001 does not have it set.
        if ((change.id & kChannelParameterBase) != 0) {
            applyChannelChange(engine, change.id, change.value);
        } else if (change.id == kBypassParameterId) {
            const bool on = change.value == 1.0;
            // The editor restarts its frame stream whenever bypass changes.
            if (on != bypass) {
                engine.framesWritten = 0;
                engine.framesRead = 0;
            }
            bypass = on;
            // The rest of the list is left unapplied for this block.
            if (on)
                return;
        }
    }
}

} // namespace lumipane
