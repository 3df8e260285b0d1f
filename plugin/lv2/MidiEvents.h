#pragma once
// One raw MIDI message, as an LV2 host delivers it in an atom sequence, in
// the engine's small types. The VST 3 edition receives CC 7, CC 11 and
// program changes as MIDI-mapped parameters; here they become the same
// parameter changes, in both editions taking effect at their own frame.
// Processing thread; allocates nothing.

#include <cstdint>

#include "BlockStep.h"
#include "ParameterChanges.h"

namespace lumipane::lv2 {

// Fills `event` (and `change`, which a Change event points to) from `bytes`;
// false for every message the engine ignores or that is cut short. A SysEx
// event's bytes stay the host's.
bool engineEventFromMidi(const uint8_t* bytes, uint32_t size, int32_t frame, EngineEvent& event,
                         ParameterChange& change);

} // namespace lumipane::lv2
