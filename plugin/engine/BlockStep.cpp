#include "BlockStep.h"

#include <algorithm>

#include "DisplayClocks.h"
#include "SysexCodec.h"

namespace lumipane {

void routeSysex(DisplayEngine& engine, const uint8_t* bytes, int32_t size, int32_t sampleOffset) {
    // Nothing after the F0: nothing to decode.
    if (bytes == nullptr || size < 2)
        return;
    if (engine.sysexFormat == 1)
        decodeYamahaSysex(engine, bytes + 1, size - 1, sampleOffset);
    else
        decodeRolandSysex(engine, bytes + 1, size - 1, sampleOffset);
}

void runBlock(DisplayEngine& engine, const BlockInput& block, bool& bypass) {
    const int32_t sampleCount = std::max(block.sampleCount, 0);
    engine.levelTimerPos = 0;
    engine.pageTimerPos = 0;
    engine.textTimerPos = 0;

    applyParameterChanges(engine, block.changes, block.changeCount, bypass);

    if (block.events != nullptr) {
        for (int32_t i = 0; i < block.eventCount; ++i) {
            const EngineEvent& event = block.events[i];
            // An offset outside the block would make a clock count samples
            // that the next block counts again.
            const int32_t offset = std::clamp(event.sampleOffset, 0, sampleCount);
            if (event.type == EngineEventType::NoteOn)
                handleNoteOn(engine, event.channel, event.velocity, offset);
            else if (event.type == EngineEventType::Sysex)
                routeSysex(engine, event.bytes, event.size, offset);
        }
    }

    decayLevels(engine, sampleCount);
    updatePeaks(engine, sampleCount);
    stepPageTimer(engine, sampleCount);
    advanceTextTimer(engine, sampleCount);
}

} // namespace lumipane
