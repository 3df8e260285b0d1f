// process() for one busy 512-sample block at 44.1 kHz, measured through the
// loaded bundle as a host calls it: 32 note-ons over the 16 channels, four
// display messages (two texts, two dot pages) and four parameter changes,
// the load of the engine's own block benchmark (BusyBlockLoad.h). Target:
// under 3 us per block.
//
// Also reports the memory one plug-in instance takes (heap growth from
// creating, initialising and connecting processor and controller).

#include <benchmark/benchmark.h>
#ifndef _WIN32
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BusyBlockLoad.h"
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

struct Loaded {
    std::unique_ptr<vsthost::LoadedModule> module;
    std::unique_ptr<vsthost::PluginInstance> plugin;
};

Loaded load() {
    Loaded loaded;
    std::string error;
    loaded.module = vsthost::LoadedModule::load(LUMIPANE_BUNDLE_PATH, error);
    if (loaded.module)
        loaded.plugin = vsthost::PluginInstance::create(*loaded.module, error);
    if (!loaded.plugin)
        std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
    return loaded;
}

void busyBlockThroughPlugin(benchmark::State& state) {
    Loaded loaded = load();
    if (!loaded.plugin) {
        state.SkipWithError("plug-in not loaded");
        return;
    }
    IAudioProcessor* processor = loaded.plugin->processor();
    ProcessSetup setup{kRealtime, kSample32, 512, 44100.0};
    processor->setupProcessing(setup);
    loaded.plugin->component()->setActive(true);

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
    ProcessData& data = buffers.prepare(512, events, changes);

    for (auto _ : state) {
        processor->process(data);
        benchmark::DoNotOptimize(buffers.output(0, 0)[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    loaded.plugin->component()->setActive(false);
}
BENCHMARK(busyBlockThroughPlugin);

void quietBlockThroughPlugin(benchmark::State& state) {
    Loaded loaded = load();
    if (!loaded.plugin) {
        state.SkipWithError("plug-in not loaded");
        return;
    }
    vsthost::ProcessBuffers buffers({}, {2}, 512);
    ProcessData& data = buffers.prepare(512, nullptr, nullptr);
    for (auto _ : state) {
        loaded.plugin->processor()->process(data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(quietBlockThroughPlugin);

#ifndef _WIN32
// Heap taken by one more instance once the module is loaded.
void instanceMemory(benchmark::State& state) {
    std::string error;
    auto module = vsthost::LoadedModule::load(LUMIPANE_BUNDLE_PATH, error);
    if (!module) {
        state.SkipWithError("plug-in not loaded");
        return;
    }
    double bytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto plugin = vsthost::PluginInstance::create(*module, error);
        bytes = double(mallinfo2().uordblks - before);
        benchmark::DoNotOptimize(plugin.get());
    }
    state.counters["instance_bytes"] = bytes;
}
BENCHMARK(instanceMemory)->Iterations(5);
#endif

} // namespace

BENCHMARK_MAIN();
