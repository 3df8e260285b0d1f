#pragma once
// One block's input read from the host's lists into the engine's types, item
// by item, so that a block can run straight from the lists or be copied into
// the pending store with the same rules. Processing thread; allocates nothing.

#include "BlockStep.h"
#include "ParameterChanges.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace lumipane {

// The engine's form of a note-on or SysEx event; false for every event the
// engine ignores. A SysEx event's bytes are still the host's.
inline bool engineEventFrom(const Steinberg::Vst::Event& e, EngineEvent& out) {
    using Steinberg::Vst::DataEvent;
    using Steinberg::Vst::Event;
    out.sampleOffset = e.sampleOffset;
    if (e.type == Event::kNoteOnEvent) {
        // Channels index the 16 level bars; others have no bar to raise.
        if (e.noteOn.channel < 0 || e.noteOn.channel >= kChannelCount)
            return false;
        out.type = EngineEventType::NoteOn;
        out.channel = e.noteOn.channel;
        out.velocity = e.noteOn.velocity;
        return true;
    }
    if (e.type == Event::kDataEvent && e.data.type == DataEvent::kMidiSysEx) {
        if (!e.data.bytes || e.data.size == 0 || e.data.size > 0x7FFFFFFFu)
            return false;
        out.type = EngineEventType::Sysex;
        out.bytes = e.data.bytes;
        out.size = int32_t(e.data.size);
        return true;
    }
    return false;
}

// Hands `apply` each parameter change of the list in list order, reduced to
// its last point (which applies from the block start). The bypass parameter is
// settled here and never handed on: a point of exactly 1.0 switches `bypass`
// on and ends the list, any other value switches it off. Returns true when
// `bypass` changed.
template <typename Apply>
bool readParameterChanges(Steinberg::Vst::IParameterChanges* list, bool& bypass, Apply&& apply) {
    if (!list)
        return false;
    bool changed = false;
    const Steinberg::int32 count = list->getParameterCount();
    for (Steinberg::int32 i = 0; i < count; ++i) {
        Steinberg::Vst::IParamValueQueue* queue = list->getParameterData(i);
        if (!queue)
            continue;
        Steinberg::int32 offset = 0;
        Steinberg::Vst::ParamValue value = 0.0;
        if (queue->getPoint(queue->getPointCount() - 1, offset, value) != Steinberg::kResultOk)
            continue;
        const Steinberg::Vst::ParamID id = queue->getParameterId();
        if (id == kBypassParameterId) {
            const bool on = value == 1.0;
            changed = changed || on != bypass;
            bypass = on;
            if (on)
                break;
            continue;
        }
        apply(ParameterChange{id, value});
    }
    return changed;
}

} // namespace lumipane
