// The editor's cost per display frame embedded in a host's X window on an Xvfb server
// of its own, at the host's content scale 1 or 2: painting ends in the window's pixels on
// the server (through shared memory where the server offers it).

#include "EditorBenchScenes.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <string>

#include "ContDisplay.h"
#include "HostPlugFrame.h"
#include "XvfbServer.h"

namespace lumipane::screens {
namespace {

void BM_EditorFrameX11(benchmark::State& state) {
    const Scene scene = Scene(state.range(0));
    const int scale = int(state.range(1));
    testsupport::XvfbServer server("1280x800x24");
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
        XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 480u * unsigned(scale),
                            288u * unsigned(scale), 0, 0, 0);
    XMapWindow(host, parent);
    XSync(host, False);
    lumigui::setResourceDirectory(LUMIPANE_RESOURCES_PATH);
    auto* runLoop = new vsthost::HostRunLoop;
    auto* plugFrame = new vsthost::HostPlugFrame(runLoop);
    auto* editor = new MainVSTGUIEditor(nullptr);
    editor->setFrame(plugFrame);
    // As hosts on high-resolution screens do, before the window opens.
    editor->setContentScaleFactor(float(scale));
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
        state.SetLabel(std::string(scene == kLevelBars ? "16 level bars, layout 1, X11"
                                                       : "dot page + text, layout 2, X11") +
                       ", scale " + std::to_string(scale));
    }
    editor->removed();
    editor->release();
    plugFrame->release();
    runLoop->release();
    XDestroyWindow(host, parent);
    XCloseDisplay(host);
}
// Arguments: the scene, the host's content scale.
BENCHMARK(BM_EditorFrameX11)
    ->Args({kLevelBars, 1})
    ->Args({kDotPages, 1})
    ->Args({kLevelBars, 2})
    ->Args({kDotPages, 2})
    ->UseManualTime();

} // namespace
} // namespace lumipane::screens
