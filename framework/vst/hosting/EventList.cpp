/*
 * Collects VST 3 events for one block in a capacity-limited vector, with data event payloads
 * copied into a byte pool owned by the list. addNoteOn and addData build an Event and pass it
 * through addEvent, which enforces the event limit; clear empties both stores for the next block.
 */
#include "EventList.h"

#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::vsthost {

EventList::EventList(int maxEvents, int maxSysexBytes) : maxEvents(size_t(maxEvents)) {
    events.reserve(this->maxEvents);
    sysexPool.reserve(size_t(maxSysexBytes));
}

void EventList::clear() {
    events.clear();
    sysexPool.clear();
}

bool EventList::addNoteOn(int channel, float velocity, int sampleOffset, int pitch) {
    Event e{};
    e.type = Event::kNoteOnEvent;
    e.sampleOffset = sampleOffset;
    e.noteOn.channel = int16(channel);
    e.noteOn.pitch = int16(pitch);
    e.noteOn.velocity = velocity;
    e.noteOn.noteId = -1;
    return addEvent(e) == kResultOk;
}

bool EventList::addSysex(const uint8_t* bytes, int size, int sampleOffset) {
    return addData(bytes, size, DataEvent::kMidiSysEx, sampleOffset);
}

bool EventList::addSysex(const std::vector<uint8_t>& bytes, int sampleOffset) {
    return addSysex(bytes.data(), int(bytes.size()), sampleOffset);
}

bool EventList::addData(const uint8_t* bytes, int size, uint32 dataType, int sampleOffset) {
    // The pool never grows past its reserve, so earlier events' pointers stay valid.
    if (size < 0 || sysexPool.size() + size_t(size) > sysexPool.capacity() ||
        events.size() >= maxEvents)
        return false;
    // Example: with 65536 bytes reserved and 65500 used, a 40-byte message would need 65540 and is
    // refused, adding no event.
    const size_t start = sysexPool.size();
    sysexPool.insert(sysexPool.end(), bytes, bytes + size);
    Event e{};
    e.type = Event::kDataEvent;
    e.sampleOffset = sampleOffset;
    e.data.type = dataType;
    e.data.size = uint32(size);
    // Valid only because the insert above stayed within capacity and never moved the pool, and
    // only until clear.
    e.data.bytes = sysexPool.data() + start;
    return addEvent(e) == kResultOk;
}

int32 PLUGIN_API EventList::getEventCount() {
    return int32(events.size());
}

tresult PLUGIN_API EventList::getEvent(int32 index, Event& e) {
    if (index < 0 || index >= int32(events.size()))
        return kInvalidArgument;
    // The event is copied out; a data event's bytes still point into this list's pool.
    e = events[size_t(index)];
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Event& e) {
    // Events added directly share this limit; their data pointers are stored as given, not copied
    // into the pool.
    if (events.size() >= maxEvents)
        return kOutOfMemory;
    events.push_back(e);
    return kResultOk;
}

} // namespace lumipane::vsthost
