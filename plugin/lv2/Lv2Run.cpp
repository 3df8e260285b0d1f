#include "Lv2Instance.h"

#include <cstring>
#include <mutex>

#include <lv2/atom/util.h>

#include "MidiEvents.h"

namespace lumipane::lv2 {

namespace {

// Forgets the pending input when the UI thread has restored or reactivated
// the engine since it was stored.
void dropStaleInput(Lv2Instance& instance) {
    const uint32_t generation = instance.engine.inputGeneration.load(std::memory_order_acquire);
    if (generation != instance.pendingGeneration) {
        instance.pending.clear();
        instance.pendingGeneration = generation;
    }
}

// Hands each MIDI event of the host's sequence that the engine reads to `use`.
template <typename Use> void forEachEngineEvent(const Lv2Instance& instance, Use&& use) {
    const LV2_Atom_Sequence* sequence = instance.midiIn;
    // A host may leave the port unconnected, or hand a sequence with time in
    // beats, which the port does not support; both carry nothing usable.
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

void runHostBlock(Lv2Instance& instance, int32_t samples) {
    DisplayEngine& engine = instance.engine;
    // LV2 has no bypass parameter here; the engine's switch stays off.
    bool bypass = false;
    beginBlock(engine);
    forEachEngineEvent(instance, [&](const EngineEvent& event) {
        handleBlockEvent(engine, event, samples, bypass);
    });
    endBlock(engine, samples);
}

void writeSilence(Lv2Instance& instance, uint32_t samples) {
    for (float* output : instance.outputs)
        if (output)
            std::memset(output, 0, sizeof(float) * samples);
}

} // namespace

void runInstance(Lv2Instance& instance, uint32_t sampleCount) {
    const int32_t samples = sampleCount > INT32_MAX ? INT32_MAX : int32_t(sampleCount);
    dropStaleInput(instance);
    std::unique_lock lock(instance.engine.mutex, std::try_to_lock);
    if (lock.owns_lock()) {
        // A restore may have finished between the check above and the lock.
        dropStaleInput(instance);
        bool bypass = false;
        for (int i = 0; i < instance.pending.blockCount(); ++i)
            runBlock(instance.engine, instance.pending.block(i), bypass);
        instance.pending.clear();
        runHostBlock(instance, samples);
    } else {
        instance.pending.beginBlock(samples);
        forEachEngineEvent(instance,
                           [&](const EngineEvent& event) { instance.pending.add(event); });
    }
    writeSilence(instance, sampleCount);
}

void restartInput(Lv2Instance& instance) {
    UiEngineLock lock(instance.engine);
    instance.engine.frameResetPending.store(false);
    instance.engine.framesWritten = 0;
    instance.engine.framesRead = 0;
    // Input deferred before now may be for another session.
    discardDeferredInput(instance.engine);
}

} // namespace lumipane::lv2
