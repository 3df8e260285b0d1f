#include <cstring>

#include <lv2/atom/util.h>

#include "Lv2Instance.h"
#include "MidiEvents.h"

namespace lumipane::lv2 {

namespace {

// The run's MIDI as the core reads it (EditionCore::process): CC 7, CC 11 and
// program changes come in the sequence among the other events, so there are
// no separate parameter points.
class SequenceSource {
  public:
    explicit SequenceSource(const Lv2Instance& instance) : instance(instance) {}

    template <typename Use> void forEachChange(Use&&) {}

    template <typename Use> void forEachEvent(Use&& use) {
        const LV2_Atom_Sequence* sequence = instance.midiIn;
        // A host may leave the port unconnected, or hand a sequence with time
        // in beats, which the port does not support; both carry nothing usable.
        if (!sequence || sequence->atom.size < sizeof(LV2_Atom_Sequence_Body) ||
            sequence->body.unit != 0)
            return;
        LV2_ATOM_SEQUENCE_FOREACH(sequence, ev) {
            if (ev->body.type != instance.midiEventUrid)
                continue;
            EngineEvent event;
            ParameterChange change;
            const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body));
            const int64_t frame = ev->time.frames;
            const int32_t offset = frame < 0 ? 0 : frame > INT32_MAX ? INT32_MAX : int32_t(frame);
            if (engineEventFromMidi(bytes, ev->body.size, offset, event, change))
                use(event);
        }
    }

  private:
    const Lv2Instance& instance;
};

// Writes the notification output: an empty sequence, or one holding a
// state:StateChanged object at frame 0 when the user edited since the last
// run. A buffer too small for it keeps the notice for a later run.
void writeNotifications(Lv2Instance& instance) {
    LV2_Atom_Sequence* out = instance.notifyOut;
    if (!out)
        return;
    const uint32_t capacity = out->atom.size;
    if (capacity < sizeof(LV2_Atom_Sequence_Body))
        return;
    out->atom.type = instance.sequenceUrid;
    out->atom.size = sizeof(LV2_Atom_Sequence_Body);
    out->body.unit = 0;
    out->body.pad = 0;
    constexpr uint32_t kNoticeSize = sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object_Body);
    if (capacity < sizeof(LV2_Atom_Sequence_Body) + kNoticeSize ||
        !instance.userEdited.exchange(false, std::memory_order_acquire))
        return;
    auto* event = reinterpret_cast<LV2_Atom_Event*>(out + 1);
    event->time.frames = 0;
    event->body.type = instance.objectUrid;
    event->body.size = sizeof(LV2_Atom_Object_Body);
    auto* object = reinterpret_cast<LV2_Atom_Object_Body*>(event + 1);
    object->id = 0;
    object->otype = instance.stateChangedUrid;
    out->atom.size += kNoticeSize;
}

} // namespace

void runInstance(Lv2Instance& instance, uint32_t sampleCount) {
    const int32_t samples = sampleCount > INT32_MAX ? INT32_MAX : int32_t(sampleCount);
    SequenceSource source(instance);
    instance.core.process(samples, source);
    for (float* output : instance.outputs)
        if (output)
            std::memset(output, 0, sizeof(float) * sampleCount);
    writeNotifications(instance);
}

} // namespace lumipane::lv2
