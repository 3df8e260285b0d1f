// The module's one entry point, lv2_descriptor, and the descriptor's calls:
// each adapts one host call to the instance and nothing more.

#include <cmath>
#include <cstring>
#include <new>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "Lv2Instance.h"
#include "Lv2State.h"
#include "Lv2Uris.h"

namespace lumipane::lv2 {

namespace {

// Scans the host's null-terminated feature array for the URID map. A null array, or no map in it,
// gives null, and instantiate then refuses.
const LV2_URID_Map* findUridMap(const LV2_Feature* const* features) {
    for (int i = 0; features && features[i]; ++i)
        if (features[i]->URI && std::strcmp(features[i]->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*>(features[i]->data);
    return nullptr;
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
    // A rate that is not finite and positive (also after narrowing) would make
    // every per-sample factor meaningless.
    const float sampleRate = float(rate);
    // A rate of 1e39, for example, passes std::isfinite as a double but narrows to float infinity,
    // so the second check is needed; a NaN rate fails both comparisons.
    const LV2_URID_Map* map = findUridMap(features);
    if (!map || !map->map || !std::isfinite(rate) || !std::isfinite(sampleRate) ||
        !(sampleRate > 0.0f))
        return nullptr;
    // With nothrow, a failed allocation becomes a null handle for the host and no exception
    // escapes into the C interface.
    auto* instance = new (std::nothrow) Lv2Instance;
    if (!instance)
        return nullptr;
    // These URIDs are mapped once here; run and the state calls compare incoming types against
    // them and stamp outgoing atoms with them.
    instance->midiEventUrid = map->map(map->handle, LV2_MIDI__MidiEvent);
    instance->chunkUrid = map->map(map->handle, LV2_ATOM__Chunk);
    instance->stateKeyUrid = map->map(map->handle, kStateKeyUri);
    instance->sequenceUrid = map->map(map->handle, LV2_ATOM__Sequence);
    instance->objectUrid = map->map(map->handle, LV2_ATOM__Object);
    instance->stateChangedUrid = map->map(map->handle, LV2_STATE__StateChanged);
    setSampleRate(instance->core.engine(), sampleRate);
    return instance;
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    auto& instance = *static_cast<Lv2Instance*>(handle);
    switch (port) {
    case kMidiInPort:
        instance.midiIn = static_cast<const LV2_Atom_Sequence*>(data);
        break;
    case kNotifyPort:
        instance.notifyOut = static_cast<LV2_Atom_Sequence*>(data);
        break;
    case kLeftOutPort:
    case kRightOutPort:
        // The slot is the port's offset from kLeftOutPort, so the left output fills slot 0.
        instance.outputs[port - kLeftOutPort] = static_cast<float*>(data);
        break;
    // Port numbers the plugin does not know are ignored.
    default:
        break;
    }
}

void activate(LV2_Handle handle) {
    // Activate and deactivate both restart the core, so a host that cycles the instance starts it
    // from a freshly restarted engine.
    static_cast<Lv2Instance*>(handle)->core.restart();
}

void run(LV2_Handle handle, uint32_t samples) {
    runInstance(*static_cast<Lv2Instance*>(handle), samples);
}

void deactivate(LV2_Handle handle) {
    static_cast<Lv2Instance*>(handle)->core.restart();
}

void cleanup(LV2_Handle handle) {
    // The handle is the address of the record made in instantiate.
    delete static_cast<Lv2Instance*>(handle);
}

const void* extensionData(const char* uri) {
    // The state interface is the only extension offered; any other URI, or a null one, gets null.
    if (uri && std::strcmp(uri, LV2_STATE__interface) == 0)
        return &kStateInterface;
    return nullptr;
}

const LV2_Descriptor kDescriptor = {kPluginUri, instantiate, connectPort, activate,
                                    run,        deactivate,  cleanup,     extensionData};

} // namespace

} // namespace lumipane::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    // Index 0 is the one plugin; every higher index returns null, which ends the host's
    // enumeration.
    return index == 0 ? &lumipane::lv2::kDescriptor : nullptr;
}
