#pragma once
// One block's input read from the host's lists into the engine's types, item
// by item, for the core to run or defer. Processing thread; allocates nothing.

#include "BlockStep.h"
#include "ParameterChanges.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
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

// One VST 3 block as the core reads it (EditionCore::process): the event
// list's note-ons and SysEx, and every point of the parameter queues with its
// offset. The bypass parameter is settled here and never handed on: the last
// point of its queue decides, exactly 1.0 switching `bypass` on and ending the
// list for this block, any other value switching it off.
class HostBlockSource {
  public:
    HostBlockSource(Steinberg::Vst::ProcessData& data, bool& bypass) : data(data), bypass(bypass) {}

    template <typename Use> void forEachChange(Use&& use) {
        Steinberg::Vst::IParameterChanges* list = data.inputParameterChanges;
        if (!list)
            return;
        const Steinberg::int32 count = list->getParameterCount();
        for (Steinberg::int32 i = 0; i < count; ++i) {
            Steinberg::Vst::IParamValueQueue* queue = list->getParameterData(i);
            if (!queue)
                continue;
            const Steinberg::Vst::ParamID id = queue->getParameterId();
            const Steinberg::int32 points = queue->getPointCount();
            Steinberg::int32 offset = 0;
            Steinberg::Vst::ParamValue value = 0.0;
            if (id == kBypassParameterId) {
                if (queue->getPoint(points - 1, offset, value) != Steinberg::kResultOk)
                    continue;
                const bool on = value == 1.0;
                bypassChanged = bypassChanged || on != bypass;
                bypass = on;
                if (on)
                    break;
                continue;
            }
            for (Steinberg::int32 p = 0; p < points; ++p)
                if (queue->getPoint(p, offset, value) == Steinberg::kResultOk)
                    use(int32_t(offset), ParameterChange{id, value});
        }
    }

    template <typename Use> void forEachEvent(Use&& use) {
        Steinberg::Vst::IEventList* list = data.inputEvents;
        if (!list)
            return;
        const Steinberg::int32 count = list->getEventCount();
        for (Steinberg::int32 i = 0; i < count; ++i) {
            Steinberg::Vst::Event e{};
            EngineEvent event{};
            if (list->getEvent(i, e) == Steinberg::kResultOk && engineEventFrom(e, event))
                use(event);
        }
    }

    // True once the block switched bypass on or off.
    bool bypassChanged = false;

  private:
    Steinberg::Vst::ProcessData& data;
    bool& bypass;
};

} // namespace lumipane
