/*
 * Fills fixed tables with the blocks and events that arrive while the engine is busy. beginBlock
 * opens a slot whose events start at the current event count, and add appends to the newest slot
 * only. Each block's events therefore form one contiguous run of eventTable, which block() hands
 * out.
 */
#include "DeferredInput.h"

#include <algorithm>
#include <cstring>

namespace lumipane {

void DeferredInput::beginBlock(int32_t samples) {
    samples = std::max(samples, 0);
    if (blocks < kMaxBlocks) {
        blockTable[blocks++] = StoredBlock{samples, events, 0};
        shift = 0;
        return;
    }
    // With every slot taken, the block merges into the last one: after 32 stored samples, a new
    // block of 32 gives shift 32 and count 64.
    StoredBlock& last = blockTable[kMaxBlocks - 1];
    shift = last.sampleCount;
    // A sum beyond int32_t would wrap; no host stores that long while the UI holds a lock.
    last.sampleCount = int32_t(std::min<int64_t>(int64_t(last.sampleCount) + samples, INT32_MAX));
}

void DeferredInput::add(const EngineEvent& event) {
    if (blocks == 0 || events >= kMaxEvents)
        return;
    StoredBlock& block = blockTable[blocks - 1];
    EngineEvent stored = event;
    // `length` is the newest block's own sample count, so offset 40 in a 32-sample block is held
    // to 32 before shifting.
    const int32_t length = block.sampleCount - shift;
    // Clamped into its own block first, as the engine would clamp it there.
    stored.sampleOffset = shift + std::clamp(event.sampleOffset, 0, std::max(length, 0));
    if (event.type == EngineEventType::Sysex) {
        if (!event.bytes || event.size <= 0 || event.size > kMaxSysexBytes - sysexUsed)
            return;
        std::memcpy(sysexPool + sysexUsed, event.bytes, size_t(event.size));
        stored.bytes = sysexPool + sysexUsed;
        sysexUsed += event.size;
    } else if (event.type == EngineEventType::Change) {
        if (!event.change)
            return;
        changeTable[events] = *event.change;
        stored.change = &changeTable[events];
    }
    eventTable[events++] = stored;
    ++block.eventCount;
}

BlockInput DeferredInput::block(int index) const {
    const StoredBlock& stored = blockTable[index];
    return BlockInput{nullptr, 0, eventTable + stored.firstEvent, stored.eventCount,
                      stored.sampleCount};
}

} // namespace lumipane
