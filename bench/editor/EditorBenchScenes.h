#pragma once
// The scenes the editor benchmarks play and how they time a frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <vector>

#include "EditorScreens.h"
#include "FrameCapture.h"

namespace lumipane::screens {

using Clock = std::chrono::steady_clock;

// 33 ms of audio at 44.1 kHz: one block per display frame.
constexpr int kFrameSamples = 1455;

enum Scene { kLevelBars = 0, kDotPages = 1 };

// Frame n's input: the 16 parts struck in turn, or a new dot page (on the second
// layout, with the text line).
struct SceneInput {
    std::vector<std::vector<uint8_t>> pages;
    SceneInput() {
        for (int n = 0; n < 16; ++n) {
            uint32_t rows[kPageRows];
            for (int r = 0; r < kPageRows; ++r)
                rows[r] = (0x9249u * uint32_t(n + 1) >> (r % 5)) ^ (0x5A5Au >> (r + n) % 7);
            pages.push_back(dotPageMessage(0, rows));
        }
    }
    void play(GuardedEngine& record, Scene scene, int n) const {
        if (scene == kLevelBars) {
            std::vector<std::pair<int, float>> notes;
            // Each part struck every 12 frames at its own moment: between strikes its bar
            // falls, so every frame moves some bars and peak marks.
            for (int channel = 0; channel < 16; ++channel)
                if ((n + channel * 5) % 12 == 0)
                    notes.emplace_back(channel, 0.4f + float((n + channel * 13) % 7) / 10.0f);
            playBlock(record, kFrameSamples, notes);
        } else {
            playBlock(record, kFrameSamples, {}, {pages[size_t(n % 16)]});
        }
    }
};

inline void prepare(GuardedEngine& record, Scene scene) {
    UiEngineLock lock(record);
    record.peakMode = 1;
    record.uiScreen = kScreenMain;
    record.uiSubScreen = scene == kDotPages ? 1 : 0;
    record.editorOpen = true;
}

// This thread's processor time in seconds: what a frame costs, whatever else the machine
// runs meanwhile.
inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double median(std::vector<double>& values) {
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Times `frame` once per benchmark iteration, then runs `next` (the next frame's input,
// the processing thread's work) untimed; reports the median frame, by the clock and by the
// processor time it took (the share of a core, which a busy machine does not inflate).
template <class Frame, class Next>
void measureFrames(benchmark::State& state, Frame&& frame, Next&& next) {
    std::vector<double> micros;
    std::vector<double> cpuMicros;
    micros.reserve(100000);
    cpuMicros.reserve(100000);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = threadCpuSeconds();
        frame();
        const double cpu = threadCpuSeconds() - cpuStart;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        micros.push_back(elapsed * 1e6);
        cpuMicros.push_back(cpu * 1e6);
        next();
    }
    if (micros.empty())
        return;
    const double wall = median(micros);
    const double cpu = median(cpuMicros);
    state.counters["median_us"] = wall;
    state.counters["core_pct_30fps"] = wall * 30.0 / 1e6 * 100.0;
    state.counters["cpu_median_us"] = cpu;
    state.counters["cpu_core_pct_30fps"] = cpu * 30.0 / 1e6 * 100.0;
}

} // namespace lumipane::screens
