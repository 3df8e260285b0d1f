#pragma once
// A host's input event list for one block: note-ons and SysEx data events in
// the order they were added. SysEx bytes are owned by the list and stay valid
// until clear. Capacity is reserved up front so a running block adds nothing
// to the heap.

#include <cstdint>
#include <vector>

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivstevents.h"

namespace lumipane::vsthost {

class EventList : public Steinberg::FObject, public Steinberg::Vst::IEventList {
  public:
    explicit EventList(int maxEvents = 1024, int maxSysexBytes = 64 * 1024);

    void clear();
    bool addNoteOn(int channel, float velocity, int sampleOffset, int pitch = 60);
    // `bytes` is the whole message, F0 through F7.
    bool addSysex(const uint8_t* bytes, int size, int sampleOffset);
    bool addSysex(const std::vector<uint8_t>& bytes, int sampleOffset);
    // A data event of another type, which processors are meant to ignore.
    bool addData(const uint8_t* bytes, int size, Steinberg::uint32 dataType, int sampleOffset);

    Steinberg::int32 PLUGIN_API getEventCount() override;
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index,
                                           Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

    OBJ_METHODS(EventList, Steinberg::FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IEventList)
    END_DEFINE_INTERFACES(Steinberg::FObject)
    REFCOUNT_METHODS(Steinberg::FObject)

  private:
    std::vector<Steinberg::Vst::Event> events;
    std::vector<uint8_t> sysexPool;
    size_t maxEvents;
};

} // namespace lumipane::vsthost
