#pragma once
// One LV2 instance: the engine record behind its guard (EngineGuard.h holds
// the thread rules), the host's ports and the URIDs of what run reads. The
// LV2 handle is this record's address, so a UI reaching the instance through
// instance access finds the engine as its first member.

#include <cstdint>

#include <lv2/atom/atom.h>

#include "EngineGuard.h"
#include "PendingInput.h"

namespace lumipane::lv2 {

struct Lv2Instance {
    GuardedEngine engine;
    const LV2_Atom_Sequence* midiIn = nullptr;
    float* outputs[2] = {nullptr, nullptr};
    uint32_t midiEventUrid = 0;
    uint32_t chunkUrid = 0;
    uint32_t stateKeyUrid = 0;
    // The engine's input generation that `pending` belongs to.
    uint32_t pendingGeneration = 0;
    PendingInput pending;
};

// Processing thread: one run of `samples` frames (LV2 run).
void runInstance(Lv2Instance& instance, uint32_t samples);

// UI thread: activate and deactivate start the display clocks afresh.
void restartInput(Lv2Instance& instance);

} // namespace lumipane::lv2
