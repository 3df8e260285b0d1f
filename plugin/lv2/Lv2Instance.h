#pragma once
// One LV2 instance: the core both editions share (the engine behind its
// guard, the block cycle, the saved state), the host's ports and the URIDs of
// what run reads and writes. The LV2 handle is this record's address, so a UI
// reaching the instance through instance access finds the core in it.

#include <atomic>
#include <cstdint>

#include <lv2/atom/atom.h>

#include "EditionCore.h"

namespace lumipane::lv2 {

struct Lv2Instance {
    EditionCore core;
    const LV2_Atom_Sequence* midiIn = nullptr;
    // The notification output: the host's buffer, its capacity in atom.size.
    LV2_Atom_Sequence* notifyOut = nullptr;
    float* outputs[2] = {nullptr, nullptr};
    uint32_t midiEventUrid = 0;
    uint32_t chunkUrid = 0;
    uint32_t stateKeyUrid = 0;
    uint32_t sequenceUrid = 0;
    uint32_t objectUrid = 0;
    uint32_t stateChangedUrid = 0;
    // Raised by the UI thread when the user changed what the state saves (the
    // edits that mark a VST 3 host's project changed); the next run tells the
    // host with state:StateChanged.
    std::atomic<bool> userEdited{false};
};

// Processing thread: one run of `samples` frames (LV2 run).
void runInstance(Lv2Instance& instance, uint32_t samples);

} // namespace lumipane::lv2
