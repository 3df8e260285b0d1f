// What the editor costs per display frame while the LCD animates: the timer tick's UI
// work (frame capture, drawing the frame into the current item's views, painting what
// changed), measured frame by frame off-screen; and what painting the whole editor
// costs. Counters: the median frame time in microseconds and the share of one core
// that 30 such frames per second take, in percent.

#include "EditorBenchScenes.h"

#include "ContDisplay.h"

namespace lumipane::screens {
namespace {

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

// The whole editor painted again, as after opening or a change of layout.
void BM_EditorFullRedraw(benchmark::State& state) {
    const Scene scene = Scene(state.range(0));
    OffscreenEditor screen(LUMIPANE_RESOURCES_PATH);
    prepare(screen.engine(), scene);
    screen.showRecordScreen();
    const SceneInput input;
    for (int n = 0; n < 10; ++n) {
        input.play(screen.engine(), scene, n);
        screen.tick();
    }
    measureFrames(
        state, [&] { screen.driver().renderAll(); }, [] {});
    state.SetLabel(scene == kLevelBars ? "whole editor, layout 1" : "whole editor, layout 2");
}
BENCHMARK(BM_EditorFullRedraw)->Arg(kLevelBars)->Arg(kDotPages)->UseManualTime();

} // namespace
} // namespace lumipane::screens

BENCHMARK_MAIN();
