// One busy 512-sample block at 44.1 kHz (BusyBlockLoad.h: 32 note-ons, four
// display messages, the channel changes) through each edition as a host calls
// it: run() of LUMIPANE.lv2 loaded through lilv, with the load as MIDI events
// in an atom sequence, and process() of LUMIPANE.vst3, as bench_shell
// measures it. Target: the LV2 figure within 10 % of the VST 3 one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include "BusyBlockLoad.h"
#include "Lv2Uris.h"
#include "ParameterChanges.h"
#include "hosting/EventList.h"
#include "hosting/ModuleLoader.h"
#include "hosting/ParameterChanges.h"
#include "hosting/PluginInstance.h"
#include "hosting/ProcessBuffers.h"

namespace {

using namespace lumipane;
using namespace Steinberg;
using namespace Steinberg::Vst;

// The busy load as the raw MIDI an LV2 host delivers, in frame order.
struct MidiAt {
    // Sample offset of the message within the 512-frame block.
    int64_t frame;
    bench::Bytes bytes;
};

// Parameter changes come first as untimed messages at frame 0, then the notes and display messages
// sorted by frame, so the list is in the non-decreasing time order an atom sequence needs.
std::vector<MidiAt> busyMidi() {
    const bench::BusyBlockLoad busy = bench::busyBlockLoad();
    std::vector<MidiAt> midi;
    for (const ParameterChange& change : busy.changes) {
        // Ids without the channel-parameter bit turn into no MIDI.
        if ((change.id & kChannelParameterBase) == 0)
            continue; // bypass: no MIDI message
        // Bits 8–11 give the channel and the low byte the controller; an id with 3 in bits 8–11
        // and 7 in its low byte yields B3 07 value.
        const uint8_t channel = uint8_t((change.id >> 8) & 15);
        const uint8_t value = uint8_t(sevenBitValue(change.value));
        const uint32_t controller = change.id & 0xFF;
        // A program change is two bytes with no controller number.
        if (controller == kProgramChangeController)
            midi.push_back({0, {uint8_t(0xC0 | channel), value}});
        else
            midi.push_back({0, {uint8_t(0xB0 | channel), uint8_t(controller), value}});
    }
    std::vector<MidiAt> timed;
    for (const bench::BusyNote& note : busy.notes)
        timed.push_back(
            {note.sampleOffset,
             {uint8_t(0x90 | note.channel), 60, uint8_t(note.velocity * 127.0f + 0.5f)}});
    for (const bench::BusyMessage& message : busy.messages)
        timed.push_back({message.sampleOffset, message.bytes});
    // A stable sort keeps notes ahead of display messages that share an offset, since the notes
    // were added first.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const MidiAt& a, const MidiAt& b) { return a.frame < b.frame; });
    midi.insert(midi.end(), timed.begin(), timed.end());
    return midi;
}

struct UridMap {
    std::vector<std::string> uris;
    // Ids start at 1 because LV2 reserves URID 0; a URI seen before gets its earlier id back
    // through the linear search.
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& self = *static_cast<UridMap*>(handle);
        for (size_t i = 0; i < self.uris.size(); ++i)
            if (self.uris[i] == uri)
                return LV2_URID(i + 1);
        self.uris.emplace_back(uri);
        return LV2_URID(self.uris.size());
    }
};

void busyBlockThroughLv2(benchmark::State& state) {
    LilvWorld* world = lilv_world_new();
    LilvNode* path = lilv_new_string(world, "/usr/lib/lv2");
    lilv_world_set_option(world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    lilv_world_load_all(world);
    // lilv needs a bundle directory URI that ends in a slash.
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, LUMIPANE_LV2_BUNDLE_PATH "/");
    lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);
    LilvNode* uri = lilv_new_uri(world, lv2::kPluginUri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);

    UridMap urids;
    LV2_URID_Map map{&urids, UridMap::map};
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    // The feature list must end with a null pointer.
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    LilvInstance* instance = plugin ? lilv_plugin_instantiate(plugin, 44100.0, features) : nullptr;
    if (!instance) {
        state.SkipWithError("LUMIPANE.lv2 not loaded");
        lilv_world_free(world);
        return;
    }

    // The sequence is built once; a host rebuilds it each block, which is its cost.
    std::vector<uint64_t> buffer(64 * 1024 / 8);
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
    seq->atom.type = UridMap::map(&urids, LV2_ATOM__Sequence);
    // Unit 0 means the event times are in audio frames.
    seq->body.unit = 0;
    seq->body.pad = 0;
    size_t used = sizeof(LV2_Atom_Sequence);
    const LV2_URID midiEvent = UridMap::map(&urids, LV2_MIDI__MidiEvent);
    for (const MidiAt& m : busyMidi()) {
        // Each event header goes at the current end, with its MIDI bytes directly after it.
        auto* ev = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(seq) + used);
        ev->time.frames = m.frame;
        ev->body.type = midiEvent;
        ev->body.size = uint32_t(m.bytes.size());
        std::memcpy(ev + 1, m.bytes.data(), m.bytes.size());
        // Events are padded to 8 bytes: a 3-byte note takes a 16-byte header plus 3 bytes, 19,
        // padded to 24.
        used += lv2_atom_pad_size(uint32_t(sizeof(LV2_Atom_Event) + m.bytes.size()));
    }
    // The atom size counts everything after the LV2_Atom header, including the sequence body
    // header.
    seq->atom.size = uint32_t(used - sizeof(LV2_Atom));
    std::vector<float> left(512), right(512);
    // All ports are connected before activation, and the buffers outlive every run call.
    lilv_instance_connect_port(instance, lv2::kMidiInPort, seq);
    lilv_instance_connect_port(instance, lv2::kLeftOutPort, left.data());
    lilv_instance_connect_port(instance, lv2::kRightOutPort, right.data());
    lilv_instance_activate(instance);

    for (auto _ : state) {
        // Each call reads the same sequence again, so only the plugin's own work is timed.
        lilv_instance_run(instance, 512);
        benchmark::DoNotOptimize(left[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
    lilv_world_free(world);
}
BENCHMARK(busyBlockThroughLv2);

// bench_shell's busyBlockThroughPlugin, here so both figures come from one run.
void busyBlockThroughVst3(benchmark::State& state) {
    std::string error;
    auto module = vsthost::LoadedModule::load(LUMIPANE_BUNDLE_PATH, error);
    auto plugin = module ? vsthost::PluginInstance::create(*module, error) : nullptr;
    if (!plugin) {
        state.SkipWithError("LUMIPANE.vst3 not loaded");
        return;
    }
    IAudioProcessor* processor = plugin->processor();
    // The setup matches the 512-frame, 44.1 kHz block the LV2 run uses.
    ProcessSetup setup{kRealtime, kSample32, 512, 44100.0};
    processor->setupProcessing(setup);
    plugin->component()->setActive(true);

    const bench::BusyBlockLoad busy = bench::busyBlockLoad();
    IPtr<vsthost::EventList> events = owned(new vsthost::EventList);
    for (const bench::BusyNote& note : busy.notes)
        events->addNoteOn(note.channel, note.velocity, note.sampleOffset);
    for (const bench::BusyMessage& message : busy.messages)
        events->addSysex(message.bytes, message.sampleOffset);
    IPtr<vsthost::ParameterChanges> changes = owned(new vsthost::ParameterChanges);
    for (const ParameterChange& change : busy.changes)
        changes->add(change.id, change.value);
    vsthost::ProcessBuffers buffers({}, {2}, 512);
    // The process data is prepared once and reused unchanged in every iteration.
    ProcessData& data = buffers.prepare(512, events, changes);

    for (auto _ : state) {
        processor->process(data);
        benchmark::DoNotOptimize(buffers.output(0, 0)[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    plugin->component()->setActive(false);
}
BENCHMARK(busyBlockThroughVst3);

} // namespace

BENCHMARK_MAIN();
