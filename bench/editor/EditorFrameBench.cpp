// What the editor costs per display frame while the LCD animates: the timer tick's UI
// work (frame capture, drawing the frame into the current item's views, painting what
// changed), measured frame by frame. Off-screen, and in a real X window on an Xvfb
// server when one can be started. Counters: the median frame time in microseconds and
// the share of one core that 30 such frames per second take, in percent.

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "ContDisplay.h"
#include "EditorScreens.h"
#include "FrameCapture.h"
#include "HostPlugFrame.h"
#include "XvfbServer.h"

namespace lumipane::screens {
namespace {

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

void prepare(GuardedEngine& record, Scene scene) {
    UiEngineLock lock(record);
    record.peakMode = 1;
    record.uiScreen = kScreenMain;
    record.uiSubScreen = scene == kDotPages ? 1 : 0;
    record.editorOpen = true;
}

// Times `frame` once per benchmark iteration, then runs `next` (the next frame's input,
// the processing thread's work) untimed; reports the median frame.
template <class Frame, class Next>
void measureFrames(benchmark::State& state, Frame&& frame, Next&& next) {
    std::vector<double> micros;
    micros.reserve(100000);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        frame();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        micros.push_back(elapsed * 1e6);
        next();
    }
    if (micros.empty())
        return;
    std::nth_element(micros.begin(), micros.begin() + long(micros.size() / 2), micros.end());
    const double median = micros[micros.size() / 2];
    state.counters["median_us"] = median;
    state.counters["core_pct_30fps"] = median * 30.0 / 1e6 * 100.0;
}

void BM_EditorFrameOffscreen(benchmark::State& state) {
    const Scene scene = Scene(state.range(0));
    OffscreenEditor screen(LUMIPANE_RESOURCES_PATH);
    prepare(screen.engine(), scene);
    screen.showRecordScreen();
    const SceneInput input;
    int n = 0;
    for (int warm = 0; warm < 10; ++warm) {
        input.play(screen.engine(), scene, n++);
        screen.tick();
    }
    input.play(screen.engine(), scene, n++);
    size_t painted = 0;
    measureFrames(
        state, [&] { painted += screen.tick(); }, [&] { input.play(screen.engine(), scene, n++); });
    state.counters["areas_per_frame"] =
        benchmark::Counter(double(painted), benchmark::Counter::kAvgIterations);
    state.SetLabel(scene == kLevelBars ? "16 level bars, layout 1" : "dot page + text, layout 2");
}
BENCHMARK(BM_EditorFrameOffscreen)->Arg(kLevelBars)->Arg(kDotPages)->UseManualTime();

// The same editor embedded in a host window: painting ends in XPutImage to the server.
void BM_EditorFrameX11(benchmark::State& state) {
    const Scene scene = Scene(state.range(0));
    testsupport::XvfbServer server("640x480x24");
    if (server.display().empty()) {
        state.SkipWithError("Xvfb is not available");
        return;
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    Display* host = XOpenDisplay(server.display().c_str());
    if (!host) {
        state.SkipWithError("no X connection");
        return;
    }
    const Window parent =
        XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 480, 288, 0, 0, 0);
    XMapWindow(host, parent);
    XSync(host, False);
    lumigui::setResourceDirectory(LUMIPANE_RESOURCES_PATH);
    auto* runLoop = new vsthost::HostRunLoop;
    auto* plugFrame = new vsthost::HostPlugFrame(runLoop);
    auto* editor = new MainVSTGUIEditor(nullptr);
    editor->setFrame(plugFrame);
    GuardedEngine record;
    if (editor->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") !=
        Steinberg::kResultOk) {
        state.SkipWithError("the editor did not open in the window");
    } else {
        prepare(record, scene);
        editor->attachEngine(&record);
        runLoop->runFor(100);
        const SceneInput input;
        int n = 0;
        const auto frame = [&] {
            {
                UiEngineLock lock(record);
                captureDisplayFrame(record);
            }
            editor->drawPendingFrames();
            editor->getFrame()->idle();
        };
        for (int warm = 0; warm < 10; ++warm) {
            input.play(record, scene, n++);
            frame();
        }
        input.play(record, scene, n++);
        measureFrames(state, frame, [&] {
            input.play(record, scene, n++);
            // Lets the window's own events be handled now and then.
            if (n % 64 == 0)
                runLoop->runFor(0);
        });
        state.SetLabel(scene == kLevelBars ? "16 level bars, layout 1, X11"
                                           : "dot page + text, layout 2, X11");
    }
    editor->removed();
    editor->release();
    plugFrame->release();
    runLoop->release();
    XDestroyWindow(host, parent);
    XCloseDisplay(host);
}
BENCHMARK(BM_EditorFrameX11)->Arg(kLevelBars)->Arg(kDotPages)->UseManualTime();

} // namespace
} // namespace lumipane::screens

BENCHMARK_MAIN();
