#include "PendingBlocks.h"

#include <cstring>

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane {

bool PendingBlocks::record(ProcessData& data, bool& bypass) {
    const int32_t samples = data.numSamples > 0 ? data.numSamples : 0;
    if (blocks == kMaxBlocks) {
        blockTable[blocks - 1].sampleCount += samples;
        // Bypass still follows the host, even while the block's input is lost.
        StoredBlock discarded{};
        const int keptChanges = changes;
        const bool changed = recordChanges(data.inputParameterChanges, discarded, bypass);
        changes = keptChanges;
        return changed;
    }
    StoredBlock& block = blockTable[blocks++];
    block = {samples, false, false, changes, 0, events, 0};
    const bool changed = recordChanges(data.inputParameterChanges, block, bypass);
    recordEvents(data.inputEvents, block);
    return changed;
}

BlockInput PendingBlocks::block(int index) const {
    const StoredBlock& stored = blockTable[index];
    BlockInput input{};
    input.changes = stored.hasChanges ? changeTable + stored.firstChange : nullptr;
    input.changeCount = stored.changeCount;
    input.events = stored.hasEvents ? eventTable + stored.firstEvent : nullptr;
    input.eventCount = stored.eventCount;
    input.sampleCount = stored.sampleCount;
    return input;
}

bool PendingBlocks::recordChanges(IParameterChanges* list, StoredBlock& block, bool& bypass) {
    if (!list)
        return false;
    block.hasChanges = true;
    bool changed = false;
    const int32 count = list->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = list->getParameterData(i);
        if (!queue)
            continue;
        // Only the last point counts; it applies from the block start.
        int32 offset = 0;
        ParamValue value = 0.0;
        if (queue->getPoint(queue->getPointCount() - 1, offset, value) != kResultOk)
            continue;
        const ParamID id = queue->getParameterId();
        if (id == kBypassParameterId) {
            const bool on = value == 1.0;
            changed = changed || on != bypass;
            bypass = on;
            if (on)
                break;
            continue;
        }
        if (changes >= kMaxChanges)
            continue;
        changeTable[changes++] = {id, value};
        ++block.changeCount;
    }
    return changed;
}

void PendingBlocks::recordEvents(IEventList* list, StoredBlock& block) {
    if (!list)
        return;
    block.hasEvents = true;
    const int32 count = list->getEventCount();
    for (int32 i = 0; i < count && events < kMaxEvents; ++i) {
        Event e{};
        if (list->getEvent(i, e) != kResultOk)
            continue;
        EngineEvent stored{};
        stored.sampleOffset = e.sampleOffset;
        if (e.type == Event::kNoteOnEvent) {
            // Channels index the 16 level bars; others have no bar to raise.
            if (e.noteOn.channel < 0 || e.noteOn.channel >= kChannelCount)
                continue;
            stored.type = EngineEventType::NoteOn;
            stored.channel = e.noteOn.channel;
            stored.velocity = e.noteOn.velocity;
        } else if (e.type == Event::kDataEvent && e.data.type == DataEvent::kMidiSysEx) {
            if (!e.data.bytes || e.data.size == 0 ||
                e.data.size > uint32(kMaxSysexBytes - sysexUsed))
                continue;
            const int32_t size = int32_t(e.data.size);
            std::memcpy(sysexPool + sysexUsed, e.data.bytes, size_t(size));
            stored.type = EngineEventType::Sysex;
            stored.bytes = sysexPool + sysexUsed;
            stored.size = size;
            sysexUsed += size;
        } else {
            continue;
        }
        eventTable[events++] = stored;
        ++block.eventCount;
    }
}

} // namespace lumipane
