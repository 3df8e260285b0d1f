// Throughput of dotreel on a 50 MB file of 74-byte dot-page messages, one per line:
// the line scanner alone in memory, and the whole program against `xxd -r -p` (a C
// hex-text parser) on the same file, each run as its own process. A process's peak
// memory is sampled from its VmHWM while it runs: wait4's figure would include the
// benchmark's own pages, which the child inherits before exec.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "LineRule.h"
#include "MeasuredProcess.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using lumipane::bench::ProcessRun;
using lumipane::bench::runMeasured;

constexpr std::size_t kInputSize = 50u * 1000u * 1000u;

// One dot-page message as the plug-in writes it: F0 41 10 45 12, address 10 01 00,
// 64 data bytes, checksum, F7.
std::string pageLine(std::mt19937& random) {
    std::vector<std::uint8_t> bytes = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x01, 0x00};
    unsigned sum = 0x10 + 0x01 + 0x00;
    for (int i = 0; i < 64; ++i) {
        const auto dots = static_cast<std::uint8_t>(random() & 0x1F);
        bytes.push_back(dots);
        sum += dots;
    }
    bytes.push_back(static_cast<std::uint8_t>((128 - sum % 128) & 0x7F));
    bytes.push_back(0xF7);
    static const char* digits = "0123456789ABCDEF";
    std::string line;
    for (std::uint8_t byte : bytes) {
        if (!line.empty())
            line += ' ';
        line += digits[byte >> 4];
        line += digits[byte & 15];
    }
    return line + '\n';
}

struct Corpus {
    fs::path dir;
    fs::path input;
    std::size_t size = 0;
    std::size_t lines = 0;
};

const Corpus& corpus() {
    static const lumipane::bench::ScratchDir scratch("dotreel-bench");
    static const Corpus made = [] {
        Corpus c;
        c.dir = scratch.path;
        c.input = c.dir / "pages.txt";
        std::ofstream out(c.input, std::ios::binary);
        std::mt19937 random(74);
        while (c.size < kInputSize) {
            const std::string line = pageLine(random);
            out << line;
            c.size += line.size();
            ++c.lines;
        }
        return c;
    }();
    return made;
}

// The scanner over page lines already in memory: the ceiling for the whole program.
void BM_ScanPageLines(benchmark::State& state) {
    std::mt19937 random(74);
    std::string text;
    while (text.size() < (4u << 20))
        text += pageLine(random);
    std::size_t messages = 0;
    for (auto _ : state) {
        dotreel::LineScan scan;
        const auto count = [&](std::span<const std::uint8_t>) { ++messages; };
        dotreel::scanText(scan, text, count);
        dotreel::finishText(scan, count);
        benchmark::DoNotOptimize(messages);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanPageLines)->Unit(benchmark::kMillisecond);

// Whole processes, alternating, on the same 50 MB file. The benchmark's time is
// dotreel's; the counters give both programs' rates, their ratio and peak memory.
void BM_DotreelAgainstXxd(benchmark::State& state) {
    const Corpus& c = corpus();
    const std::string input = c.input.filename().string();
    double dotreelSeconds = 0;
    double xxdSeconds = 0;
    long dotreelPeak = 0;
    long xxdPeak = 0;
    for (auto _ : state) {
        const ProcessRun dotreel = runMeasured({DOTREEL_BINARY, input}, c.dir);
        const ProcessRun xxd = runMeasured({"xxd", "-r", "-p", input, "pages.bin"}, c.dir);
        if (dotreel.exitStatus != 0 || xxd.exitStatus != 0) {
            state.SkipWithError("a converter failed");
            return;
        }
        state.SetIterationTime(dotreel.seconds);
        dotreelSeconds += dotreel.seconds;
        xxdSeconds += xxd.seconds;
        dotreelPeak = std::max(dotreelPeak, dotreel.peakKilobytes);
        xxdPeak = std::max(xxdPeak, xxd.peakKilobytes);
    }
    const double megabytes =
        static_cast<double>(c.size) / 1e6 * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.size));
    state.counters["dotreel_MB/s"] = megabytes / dotreelSeconds;
    state.counters["xxd_MB/s"] = megabytes / xxdSeconds;
    state.counters["speed_vs_xxd"] = xxdSeconds / dotreelSeconds;
    state.counters["dotreel_peak_kB"] = static_cast<double>(dotreelPeak);
    state.counters["xxd_peak_kB"] = static_cast<double>(xxdPeak);
    state.counters["messages"] = static_cast<double>(c.lines);
}
BENCHMARK(BM_DotreelAgainstXxd)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
