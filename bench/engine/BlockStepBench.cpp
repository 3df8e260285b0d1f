// One busy 512-sample block at 44.1 kHz: 32 note-ons over the 16 channels,
// four display messages (two texts and two dot pages) and four parameter
// changes. The real-time budget of such a block is 11.6 ms; the engine aims
// for under 2 us.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BlockStep.h"
#include "DisplayEngine.h"
#include "SysexCodec.h"

namespace {

using namespace lumipane;
using Bytes = std::vector<uint8_t>;

// A whole R-Format display message to address 10 a b.
Bytes rolandMessage(uint8_t a, uint8_t b, const Bytes& payload) {
    Bytes m = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, a, b};
    for (uint8_t byte : payload)
        m.push_back(byte);
    m.push_back(rolandChecksum(m.data() + 5, int32_t(m.size() - 5)));
    m.push_back(0xF7);
    return m;
}

Bytes text(const char* s) {
    Bytes out;
    while (*s != '\0')
        out.push_back(uint8_t(*s++));
    return out;
}

void busyBlock(benchmark::State& state) {
    DisplayEngine engine;
    setSampleRate(engine, 44100.0f);
    engine.peakMode = 1;
    const std::vector<Bytes> messages = {
        rolandMessage(0x00, 0x00, text("LUMIPANE")),
        rolandMessage(0x00, 0x00, text("A TEXT TOO LONG FOR ONE LINE")),
        rolandMessage(0x01, 0x00, Bytes(64, 0x15)),
        rolandMessage(0x03, 0x40, Bytes(64, 0x0A)),
    };
    std::vector<EngineEvent> events;
    for (int i = 0; i < 32; ++i)
        events.push_back({EngineEventType::NoteOn, i * 15, i % 16, 0.4f, nullptr, 0});
    for (size_t i = 0; i < messages.size(); ++i)
        events.push_back({EngineEventType::Sysex, int32_t(100 * i), 0, 0.0f, messages[i].data(),
                          int32_t(messages[i].size())});
    const std::vector<ParameterChange> changes = {{channelParameterId(0, 7), 0.8},
                                                  {channelParameterId(3, 11), 0.6},
                                                  {channelParameterId(5, 130), 0.25},
                                                  {kBypassParameterId, 0.0}};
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
