/*
 * Runs one audio block of the display engine. runBlock resets the timer positions, applies the
 * block's change list, hands each event to handleBlockEvent with its offset clamped into the
 * block, then advances the level, peak, page and text clocks by the block's sample count. SysEx
 * goes to decodeYamahaSysex when sysexFormat is YFormat and to decodeRolandSysex otherwise.
 * `bypass` is passed by reference through every change step, so a change anywhere in the block can
 * switch it.
 */
#include "BlockStep.h"

#include <algorithm>

#include "DisplayClocks.h"
#include "SysexCodec.h"

namespace lumipane {

void routeSysex(DisplayEngine& engine, const uint8_t* bytes, int32_t size, int32_t sampleOffset) {
    // Nothing after the F0: nothing to decode.
    if (bytes == nullptr || size < 2)
        return;
    // Example: a 6-byte message reaches the decoder as its last 5 bytes, with the F0 dropped.
    if (engine.sysexFormat == SysexFormat::YFormat)
        decodeYamahaSysex(engine, bytes + 1, size - 1, sampleOffset);
    else
        decodeRolandSysex(engine, bytes + 1, size - 1, sampleOffset);
}

void beginBlock(DisplayEngine& engine) {
    // All three positions are reset to 0 before any change or event of the block is handled.
    engine.levelTimerPos = 0;
    engine.pageTimerPos = 0;
    engine.textTimerPos = 0;
}

void handleBlockEvent(DisplayEngine& engine, const EngineEvent& event, int32_t sampleCount,
                      bool& bypass) {
    // An offset outside the block would make a clock count samples that the
    // next block counts again.
    const int32_t offset = std::clamp(event.sampleOffset, 0, std::max(sampleCount, 0));
    // Example: in a 512-sample block, an offset of 600 is handled at 512 and an offset of -3 at 0;
    // a negative sample count clamps every offset to 0.
    switch (event.type) {
    case EngineEventType::NoteOn:
        handleNoteOn(engine, event.channel, event.velocity, offset);
        break;
    case EngineEventType::Sysex:
        routeSysex(engine, event.bytes, event.size, offset);
        break;
    case EngineEventType::Change:
        applyParameterChanges(engine, event.change, 1, bypass);
        break;
    }
}

void endBlock(DisplayEngine& engine, int32_t sampleCount) {
    // A negative count is passed to every clock as 0.
    sampleCount = std::max(sampleCount, 0);
    decayLevels(engine, sampleCount);
    updatePeaks(engine, sampleCount);
    stepPageTimer(engine, sampleCount);
    advanceTextTimer(engine, sampleCount);
}

void runBlock(DisplayEngine& engine, const BlockInput& block, bool& bypass) {
    beginBlock(engine);
    // The change list is applied at the start of the block, before any event; a null list or a
    // count of 0 is left to applyParameterChanges.
    applyParameterChanges(engine, block.changes, block.changeCount, bypass);
    if (block.events != nullptr) {
        for (int32_t i = 0; i < block.eventCount; ++i)
            handleBlockEvent(engine, block.events[i], block.sampleCount, bypass);
    }
    endBlock(engine, block.sampleCount);
}

} // namespace lumipane
