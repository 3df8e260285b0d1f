// One busy 512-sample block at 44.1 kHz: 32 note-ons over the 16 channels,
// four display messages (two texts and two dot pages) and four parameter
// changes. The real-time budget of such a block is 11.6 ms; the engine aims
// for under 2 us.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BlockStep.h"
#include "BusyBlockLoad.h"
#include "DisplayEngine.h"

namespace {

using namespace lumipane;

void busyBlock(benchmark::State& state) {
    DisplayEngine engine;
    setSampleRate(engine, 44100.0f);
    engine.peakMode = 1;
    const bench::BusyBlockLoad busy = bench::busyBlockLoad();
    std::vector<EngineEvent> events;
    for (const bench::BusyNote& note : busy.notes)
        events.push_back(
            {EngineEventType::NoteOn, note.sampleOffset, note.channel, note.velocity, nullptr, 0});
    for (const bench::BusyMessage& message : busy.messages)
        events.push_back({EngineEventType::Sysex, message.sampleOffset, 0, 0.0f,
                          message.bytes.data(), int32_t(message.bytes.size())});
    const std::vector<ParameterChange>& changes = busy.changes;
    const BlockInput input{changes.data(), int32_t(changes.size()), events.data(),
                           int32_t(events.size()), 512};
    bool bypass = false;
    for (auto _ : state) {
        runBlock(engine, input, bypass);
        benchmark::DoNotOptimize(engine.partLevels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(busyBlock);

// The common case: a block with nothing in it but the clocks.
void quietBlock(benchmark::State& state) {
    DisplayEngine engine;
    engine.peakMode = 1;
    const BlockInput input{nullptr, 0, nullptr, 0, 512};
    bool bypass = false;
    for (auto _ : state) {
        runBlock(engine, input, bypass);
        benchmark::DoNotOptimize(engine.partLevels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(quietBlock);

} // namespace

BENCHMARK_MAIN();
