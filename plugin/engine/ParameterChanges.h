#pragma once
// The host parameters that reach the engine once per block: channel volume
// (CC 7), expression (CC 11) and program change through the host's MIDI
// mapping, and the processor's bypass switch.

#include <cstdint>

#include "DisplayEngine.h"

namespace lumipane {

inline constexpr uint32_t kBypassParameterId = 0x1000001;
// Channel parameters: base + channel x 256 + controller number.
inline constexpr uint32_t kChannelParameterBase = 0x10000;
inline constexpr uint32_t kVolumeController = 7;
inline constexpr uint32_t kExpressionController = 11;
// The VST 3 pseudo controller number of a program change.
inline constexpr uint32_t kProgramChangeController = 130;

// One parameter queue of the block, reduced to its ID and its last value
// (normalised 0..1); the value applies from the block start.
struct ParameterChange {
    uint32_t id;
    double value;
};

constexpr uint32_t channelParameterId(int32_t channel, uint32_t controller) {
    return kChannelParameterBase + uint32_t(channel) * 256 + controller;
}

// A normalised value as a 7-bit MIDI value 0..127. Out-of-range values and
// NaN are clamped first, so the result can always index a table.
int32_t sevenBitValue(double normalised);

// Applies the block's changes in list order. `changes` may be null (the host
// sent no list). A bypass value of exactly 1.0 switches `bypass` on and ends
// the list for this block; any other bypass value switches it off.
void applyParameterChanges(DisplayEngine& engine, const ParameterChange* changes, int32_t count,
                           bool& bypass);

} // namespace lumipane
