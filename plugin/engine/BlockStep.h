#pragma once
// The engine's part of one audio block: parameter changes, then the block's
// events at their sample offsets, then the end-of-block clocks. The plug-in
// processor adapts the host's lists to these small types and writes the
// silent output itself.
//
// Runs on the processing thread. Allocates nothing and takes no lock.

#include <cstdint>

#include "DisplayEngine.h"
#include "ParameterChanges.h"

namespace lumipane {

enum class EngineEventType : uint8_t { NoteOn, Sysex, Change };

struct EngineEvent {
    EngineEventType type;
    int32_t sampleOffset;
    // NoteOn
    int32_t channel;
    float velocity; // 0..1
    // Sysex: the whole message, F0 first, as the host delivers it.
    const uint8_t* bytes;
    int32_t size;
    // Change: a parameter change taking effect at this point of the block, in
    // order with the events around it (changes of a later block appended to
    // this one).
    const ParameterChange* change = nullptr;
};

struct BlockInput {
    const ParameterChange* changes; // null: the host sent no change list
    int32_t changeCount;
    const EngineEvent* events; // null: the host sent no event list
    int32_t eventCount;
    int32_t sampleCount;
};

// Hands a whole SysEx message (F0 first, not examined) to the decoder of the
// current format, without the F0.
void routeSysex(DisplayEngine& engine, const uint8_t* bytes, int32_t size, int32_t sampleOffset);

// One block. `bypass` is the processor's bypass state, switched by the
// bypass parameter.
void runBlock(DisplayEngine& engine, const BlockInput& block, bool& bypass);

// runBlock in steps, for input read one item at a time: beginBlock, then the
// parameter changes (applyParameterChanges) and the events in order, then
// endBlock with the block's sample count.
void beginBlock(DisplayEngine& engine);
void handleBlockEvent(DisplayEngine& engine, const EngineEvent& event, int32_t sampleCount,
                      bool& bypass);
void endBlock(DisplayEngine& engine, int32_t sampleCount);

} // namespace lumipane
