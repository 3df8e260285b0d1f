// g++ 12 reports maybe-uninitialized inside std::regex's automaton when it
// optimises; the regex is only the comparison here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <benchmark/benchmark.h>

#include <regex>
#include <string>
#include <vector>

#include "DisplayEngine.h"
#include "EngineState.h"
#include "MessageFiles.h"
#include "SysexCodec.h"

namespace {

using namespace lumipane;

// Fills row r of page 0 with the low 16 bits of 0x1234*(r+1) (row 0 gives 0x1234, row 1 gives
// 0x2468) and encodes it, giving a real hex line to parse.
std::string pageHexLine() {
    DisplayEngine engine;
    for (int row = 0; row < kPageRows; ++row)
        engine.dotPages[0][row] = uint32_t(0x1234 * (row + 1)) & 0xFFFF;
    encodePageMessage(engine);
    return engine.pageMessageHex;
}

void BM_ParseHexPairsScanner(benchmark::State& state) {
    const std::string line = pageHexLine();
    uint8_t bytes[kPageMessageSize];
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseHexPairs(line, kPageMessageSize, bytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(BM_ParseHexPairsScanner);

void BM_ParseHexPairsRegex(benchmark::State& state) {
    const std::string line = pageHexLine();
    // The regex parser reads the same line and stops after kPageMessageSize pairs, like the
    // scanner's limit.
    const std::regex pair("[0-9A-F]{2}");
    uint8_t bytes[kPageMessageSize];
    for (auto _ : state) {
        int count = 0;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), pair);
             it != std::sregex_iterator() && count < kPageMessageSize; ++it)
            bytes[count++] = uint8_t(std::stoi(it->str(), nullptr, 16));
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(BM_ParseHexPairsRegex);

class VectorStream final : public StateStream {
  public:
    int32_t read(uint8_t* out, int32_t count) override {
        // Reads at most what remains after position: a short count at the end, and 0 once
        // everything has been read.
        const int32_t n = std::min(count, int32_t(bytes.size()) - position);
        std::copy_n(bytes.begin() + position, n, out);
        position += n;
        return n;
    }
    int32_t write(const uint8_t* in, int32_t count) override {
        bytes.insert(bytes.end(), in, in + count);
        return count;
    }
    std::vector<uint8_t> bytes;
    int32_t position = 0;
};

void BM_StateSaveAndLoad(benchmark::State& state) {
    DisplayEngine engine;
    VectorStream stream;
    stream.bytes.reserve(kStateSize);
    for (auto _ : state) {
        // Clearing and rewinding makes each save start empty and each load read from the first
        // byte.
        stream.bytes.clear();
        stream.position = 0;
        saveState(engine, stream);
        benchmark::DoNotOptimize(loadState(engine, stream));
    }
}
BENCHMARK(BM_StateSaveAndLoad);

} // namespace

BENCHMARK_MAIN();
