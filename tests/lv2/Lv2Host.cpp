/*
 * A lilv-based LV2 host for the tests. Lv2World builds one lilv world from the system's
 * vocabularies and the built bundle, looks the plug-in up by its URI, and offers a feature list
 * with a URID map and unmap. Lv2Plugin instantiates the plug-in at a given rate, connects its four
 * ports to buffers it owns and activates it. Tests queue MIDI with addMidi, which appends events
 * to the input atom sequence, then call run, which hands the block to the instance, empties the
 * queue and collects the object types written on the notify port. saveRecord, restoreRecord and
 * restoreNothing drive the plug-in's state interface through a Stored record that answers for one
 * key only.
 */
#include "Lv2Host.h"

#include <cstring>
#include <stdexcept>

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>

#include "Lv2Instance.h"
#include "Lv2Uris.h"

namespace lumipane::test {

// The C callbacks get this object back through the handle, so the feature structures work only
// while this UridMap stays at its address. Lv2World keeps it as a member and cannot be copied.
UridMap::UridMap() {
    mapData.handle = this;
    mapData.map = [](LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<UridMap*>(handle)->map(uri);
    };
    unmapData.handle = this;
    unmapData.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        return static_cast<UridMap*>(handle)->unmap(urid);
    };
}

// A linear search. IDs are index + 1 so that 0 never names a URI: the first URI mapped gets 1, the
// second gets 2, and mapping the first again returns 1.
LV2_URID UridMap::map(const char* uri) {
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return LV2_URID(i + 1);
    uris.emplace_back(uri);
    return LV2_URID(uris.size());
}

const char* UridMap::unmap(LV2_URID urid) const {
    // Gives null for 0 and for IDs never handed out.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

Lv2World::Lv2World() : lilvWorld(lilv_world_new()) {
    // Only the system's LV2 vocabularies (/usr/lib/lv2): a LUMIPANE.lv2 in ~/.lv2
    // would otherwise stand beside the built one under the same URI.
    LilvNode* path = lilv_new_string(lilvWorld, "/usr/lib/lv2");
    lilv_world_set_option(lilvWorld, LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    // Loads everything on the path first, then the built bundle on its own. The trailing slash
    // makes the bundle URI name a directory.
    lilv_world_load_all(lilvWorld);
    LilvNode* bundle = lilv_new_file_uri(lilvWorld, nullptr, LUMIPANE_LV2_BUNDLE_PATH "/");
    lilv_world_load_bundle(lilvWorld, bundle);
    lilv_node_free(bundle);
    LilvNode* uri = lilv_new_uri(lilvWorld, lv2::kPluginUri);
    // Null when the URI is not in the world; Lv2Plugin checks for this before instantiating.
    lumipane = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(lilvWorld), uri);
    lilv_node_free(uri);
    mapFeature = {LV2_URID__map, uridMap.mapFeatureData()};
    unmapFeature = {LV2_URID__unmap, uridMap.unmapFeatureData()};
    featureList[0] = &mapFeature;
    featureList[1] = &unmapFeature;
    // The list ends with null, the form in which LV2 hosts pass features.
    featureList[2] = nullptr;
}

Lv2World::~Lv2World() {
    lilv_world_free(lilvWorld);
}

// Buffers are held as 64-bit words so atoms stay 8-byte aligned: 64 KiB for the input sequence and
// 4 KiB for notify. Outputs start at 1.0 so a test can tell which samples the plug-in wrote.
Lv2Plugin::Lv2Plugin(Lv2World& world, double sampleRate, int maxBlock)
    : host(world), sequence(64 * 1024 / 8), notify(4096 / 8),
      outputs(2, std::vector<float>(size_t(maxBlock), 1.0f)) {
    if (!world.plugin())
        throw std::runtime_error("LUMIPANE.lv2 not found");
    lilvInstance = lilv_plugin_instantiate(world.plugin(), sampleRate, world.features());
    if (!lilvInstance)
        throw std::runtime_error("LUMIPANE.lv2 did not instantiate");
    // Every port is connected before activation.
    lilv_instance_connect_port(lilvInstance, lv2::kMidiInPort, sequence.data());
    lilv_instance_connect_port(lilvInstance, lv2::kLeftOutPort, outputs[0].data());
    lilv_instance_connect_port(lilvInstance, lv2::kRightOutPort, outputs[1].data());
    lilv_instance_connect_port(lilvInstance, lv2::kNotifyPort, notify.data());
    lilv_instance_activate(lilvInstance);
    // An empty first block. The constructor throws here unless the plug-in writes a sequence to
    // the notify port, and tests start from an instance that has already run once.
    run(0);
}

Lv2Plugin::~Lv2Plugin() {
    if (lilvInstance) {
        lilv_instance_deactivate(lilvInstance);
        lilv_instance_free(lilvInstance);
    }
}

void Lv2Plugin::addMidi(int frame, const std::vector<uint8_t>& bytes, LV2_URID type) {
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequence.data());
    // The first event after a run starts a fresh sequence header. used counts bytes from the start
    // of the sequence atom.
    if (used == 0) {
        seq->atom.type = host.urids().map(LV2_ATOM__Sequence);
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->body.unit = 0;
        seq->body.pad = 0;
        used = sizeof(LV2_Atom_Sequence);
    }
    // Each event takes its 16-byte header plus its bytes, padded to 8. A 3-byte note takes 24, so
    // after the 16-byte sequence header used is 40 and atom.size is 32. An event that would pass
    // the buffer's capacity throws instead of being written.
    const size_t size = sizeof(LV2_Atom_Event) + bytes.size();
    if (used + lv2_atom_pad_size(uint32_t(size)) > sequence.size() * 8)
        throw std::runtime_error("sequence full");
    auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(seq) + used);
    event->time.frames = frame;
    event->body.type = type ? type : host.urids().map(LV2_MIDI__MidiEvent);
    event->body.size = uint32_t(bytes.size());
    std::memcpy(event + 1, bytes.data(), bytes.size());
    used += lv2_atom_pad_size(uint32_t(size));
    // atom.size counts everything after the atom header, the sequence body included.
    seq->atom.size = uint32_t(used - sizeof(LV2_Atom));
}

void Lv2Plugin::run(int samples) {
    // With nothing queued, the input still holds an empty but valid sequence.
    if (used == 0) {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequence.data());
        seq->atom.type = host.urids().map(LV2_ATOM__Sequence);
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->body.unit = 0;
        seq->body.pad = 0;
    }
    // An output sequence's size is its capacity until the plug-in writes it.
    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
    out->atom.type = 0;
    out->atom.size = uint32_t(notify.size() * 8 - sizeof(LV2_Atom));
    lilv_instance_run(lilvInstance, uint32_t(samples));
    // The queue is emptied before the notify check, so even after a throw below the next addMidi
    // starts afresh.
    used = 0;
    notices.clear();
    if (out->atom.type != host.urids().map(LV2_ATOM__Sequence))
        throw std::runtime_error("the notify port holds no sequence after a run");
    const LV2_URID object = host.urids().map(LV2_ATOM__Object);
    LV2_ATOM_SEQUENCE_FOREACH(out, ev) {
        const auto* body = reinterpret_cast<const LV2_Atom_Object_Body*>(&ev->body + 1);
        // Only objects with a full body are named by their otype. An otype this map never issued
        // gives "(unmapped)".
        const char* type = ev->body.type == object && ev->body.size >= sizeof(*body)
                               ? host.urids().unmap(body->otype)
                               : "(not an object)";
        notices.emplace_back(type ? type : "(unmapped)");
    }
}

void Lv2Plugin::connectMidi(void* buffer) {
    lilv_instance_connect_port(lilvInstance, lv2::kMidiInPort, buffer);
}

DisplayEngine& Lv2Plugin::engine() {
    // The handle is the plug-in's own Lv2Instance, reached directly, as a UI with instance access
    // would reach it.
    return static_cast<lv2::Lv2Instance*>(lilv_instance_get_handle(lilvInstance))->core.engine();
}

namespace {

// What the store and retrieve callbacks share: the one key they answer for, the bytes and atom
// type kept for it, and whether retrieve has any value to give.
struct Stored {
    UridMap* urids;
    LV2_URID wantedKey;
    std::vector<uint8_t> bytes;
    LV2_URID type = 0;
    bool present = true;
};

const LV2_State_Interface& stateInterface(LilvInstance* instance) {
    const void* data = lilv_instance_get_extension_data(instance, LV2_STATE__interface);
    if (!data)
        throw std::runtime_error("no state interface");
    return *static_cast<const LV2_State_Interface*>(data);
}

} // namespace

std::vector<uint8_t> Lv2Plugin::saveRecord() {
    Stored stored{&host.urids(), host.urids().map(lv2::kStateKeyUri), {}};
    // A capture-free lambda, so it converts to the C store function. It keeps only the wanted
    // key's value and refuses every other key.
    auto store = [](LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                    uint32_t type, uint32_t) -> LV2_State_Status {
        auto& s = *static_cast<Stored*>(handle);
        if (key != s.wantedKey)
            return LV2_STATE_ERR_NO_PROPERTY;
        s.bytes.assign(static_cast<const uint8_t*>(value),
                       static_cast<const uint8_t*>(value) + size);
        s.type = type;
        return LV2_STATE_SUCCESS;
    };
    const LV2_State_Status status = stateInterface(lilvInstance)
                                        .save(lilv_instance_get_handle(lilvInstance), store,
                                              &stored, LV2_STATE_IS_POD, nullptr);
    // The record must come under the key as an atom:Chunk, or the save counts as failed.
    if (status != LV2_STATE_SUCCESS || stored.type != host.urids().map(LV2_ATOM__Chunk))
        throw std::runtime_error("save failed");
    return stored.bytes;
}

namespace {

const void* retrieveStored(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                           uint32_t* flags) {
    auto& s = *static_cast<Stored*>(handle);
    // For any other key, or when nothing is stored, it reports no value.
    if (!s.present || key != s.wantedKey)
        return nullptr;
    *size = s.bytes.size();
    *type = s.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    // An empty value is still a value: hosts hand a valid pointer with size 0.
    static const uint8_t empty = 0;
    return s.bytes.empty() ? &empty : s.bytes.data();
}

} // namespace

int Lv2Plugin::restoreRecord(const std::vector<uint8_t>& record, LV2_URID type) {
    Stored stored{&host.urids(), host.urids().map(lv2::kStateKeyUri), record,
                  type ? type : host.urids().map(LV2_ATOM__Chunk)};
    // Returns the plug-in's own status. LV2_STATE_SUCCESS is 0, which is what Lv2Edition::restore
    // checks for.
    return stateInterface(lilvInstance)
        .restore(lilv_instance_get_handle(lilvInstance), retrieveStored, &stored, 0, nullptr);
}

int Lv2Plugin::restoreNothing() {
    // Here retrieve answers every request with no value, as a host with no saved state would.
    Stored stored{&host.urids(), host.urids().map(lv2::kStateKeyUri), {}};
    stored.present = false;
    return stateInterface(lilvInstance)
        .restore(lilv_instance_get_handle(lilvInstance), retrieveStored, &stored, 0, nullptr);
}

} // namespace lumipane::test
