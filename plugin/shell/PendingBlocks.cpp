/*
 * Keeps block input in fixed tables and hands it back as engine input. record adds one StoredBlock
 * per host block, holding the start index and count of its run in the shared change and event
 * tables. Each block's runs stay contiguous because one block is recorded at a time. When the
 * block table is full, appendToLast merges the new block into the last one, and block(index) turns
 * stored indices into pointers. clear rewinds every counter, which ends the validity of all
 * returned input.
 */
#include "PendingBlocks.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "HostInput.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane {

bool PendingBlocks::record(ProcessData& data, bool& bypass) {
    // A negative sample count is stored as zero, so it can neither shrink an appended block nor
    // widen the offset clamp below.
    const int32_t samples = data.numSamples > 0 ? data.numSamples : 0;
    if (blocks == kMaxBlocks)
        return appendToLast(data, samples, bypass);
    // Each run starts at the current end of its table, with a count of zero that grows as entries
    // are copied; the two flags keep whether the host sent a list at all.
    StoredBlock& block = blockTable[blocks++];
    block = {samples,
             data.inputParameterChanges != nullptr,
             data.inputEvents != nullptr,
             changes,
             0,
             events,
             0};
    const bool changed =
        readParameterChanges(data.inputParameterChanges, bypass, [&](const ParameterChange& c) {
            // Changes past the table's capacity are dropped without being counted, so the block's
            // run never extends past what was stored.
            if (changes >= kMaxChanges)
                return;
            changeTable[changes++] = c;
            ++block.changeCount;
        });
    // A block of its own keeps the host's offsets unchanged.
    if (data.inputEvents)
        recordEvents(*data.inputEvents, block, false, 0, samples);
    return changed;
}

bool PendingBlocks::appendToLast(ProcessData& data, int32_t samples, bool& bypass) {
    // The last block's events end the event table, so appending keeps them in
    // one run.
    StoredBlock& last = blockTable[blocks - 1];
    const int32_t shift = last.sampleCount;
    // Saturates instead of overflowing: 100 stored samples plus 32 new ones give 132, with the
    // appended block starting at offset 100.
    last.sampleCount = shift > INT32_MAX - samples ? INT32_MAX : shift + samples;
    const bool changed =
        readParameterChanges(data.inputParameterChanges, bypass, [&](const ParameterChange& c) {
            // A change merged into the last block becomes a timed event, so it needs a free slot
            // in both tables.
            if (changes >= kMaxChanges || events >= kMaxEvents)
                return;
            changeTable[changes] = c;
            EngineEvent& stored = eventTable[events++];
            stored = EngineEvent{};
            stored.type = EngineEventType::Change;
            stored.sampleOffset = shift;
            // The event points into changeTable, which stays put until clear.
            stored.change = &changeTable[changes++];
            last.hasEvents = true;
            ++last.eventCount;
        });
    if (data.inputEvents) {
        // Set even when the original block had no event list, so block() returns the table
        // pointer.
        last.hasEvents = true;
        recordEvents(*data.inputEvents, last, true, shift, samples);
    }
    return changed;
}

BlockInput PendingBlocks::block(int index) const {
    const StoredBlock& stored = blockTable[index];
    BlockInput input{};
    // Without a host list the pointer is null rather than pointing at an empty run.
    input.changes = stored.hasChanges ? changeTable + stored.firstChange : nullptr;
    input.changeCount = stored.changeCount;
    input.events = stored.hasEvents ? eventTable + stored.firstEvent : nullptr;
    input.eventCount = stored.eventCount;
    input.sampleCount = stored.sampleCount;
    return input;
}

void PendingBlocks::recordEvents(IEventList& list, StoredBlock& block, bool appended, int32_t shift,
                                 int32_t samples) {
    const int32 count = list.getEventCount();
    // Once the event table is full, the remaining events of the list are dropped.
    for (int32 i = 0; i < count && events < kMaxEvents; ++i) {
        Event e{};
        if (list.getEvent(i, e) != kResultOk)
            continue;
        EngineEvent stored{};
        if (!engineEventFrom(e, stored))
            continue;
        if (stored.type == EngineEventType::Sysex) {
            // The host reuses its memory for the next block: the bytes are copied.
            if (stored.size > kMaxSysexBytes - sysexUsed)
                continue;
            std::memcpy(sysexPool + sysexUsed, stored.bytes, size_t(stored.size));
            stored.bytes = sysexPool + sysexUsed;
            sysexUsed += stored.size;
        }
        // The offset is clamped into the appended block and then shifted: with shift 64 and 32
        // samples, offset 40 becomes 32 and then 96. The min keeps the sum at or below INT32_MAX.
        if (appended)
            stored.sampleOffset =
                shift + std::min(std::clamp(stored.sampleOffset, 0, samples), INT32_MAX - shift);
        eventTable[events++] = stored;
        ++block.eventCount;
    }
}

} // namespace lumipane
