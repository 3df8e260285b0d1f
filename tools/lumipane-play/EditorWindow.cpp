/*
 * Shows the plug-in editor embedded in a fixed-size X11 top-level window and plays the song into
 * it in real time. showSongInWindow opens the display and creates the window. It attaches the view
 * through a host frame and run loop. It then gives the session a callback that serves the run loop
 * and window events until the pause-aware song clock reaches the accumulated target. After
 * playSong the window stays until it is closed or SIGINT arrives. Teardown restores the signal
 * handler, then releases the view, frame and loop.
 */
#include "EditorWindow.h"

#include "HostPlugFrame.h"
#include "HostRunLoop.h"
#include "SongClock.h"
#include "SongPlayer.h"
#include "Utf8Path.h"
#include "pluginterfaces/gui/iplugview.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

using namespace Steinberg;

namespace lumipane::play {
namespace {

// Written by the SIGINT handler and polled by every wait loop, hence volatile sig_atomic_t.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onWindowInterrupt(int) {
    interrupted = 1;
}

// The top-level window and the song clock, which stands still while paused.
struct Window {
    Display* display = nullptr;
    ::Window window = 0;
    Atom deleteWindow = 0;
    bool closed = false;
    SongClock clock;

    // Handles what the window system sent; false once the window is gone.
    bool handleEvents() {
        // Only events already queued are drained, so the run loop calling this is never blocked
        // here.
        while (!closed && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // WM_DELETE_WINDOW comes as a client message because it was registered through
            // XSetWMProtocols; DestroyNotify covers the window vanishing otherwise.
            if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == deleteWindow)
                closed = true;
            else if (event.type == DestroyNotify && event.xdestroywindow.window == window)
                closed = true;
            else if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_space) {
                clock.togglePause();
            }
        }
        return !closed;
    }
};

} // namespace

int showSongInWindow(PluginSession& session, const Song& song, const PlayOptions& options,
                     const PlayStreams& streams) {
    auto fail = [&](const std::string& why) {
        std::fprintf(streams.err, "lumipane-play: --window: %s\n", why.c_str());
        return 1;
    };
    Window w;
    // A null name makes Xlib use the DISPLAY environment variable.
    w.display = XOpenDisplay(nullptr);
    if (!w.display)
        return fail("no X display (is DISPLAY set?)");

    IPlugView* view = session.createEditorView();
    ViewRect size{};
    if (!view || view->getSize(&size) != kResultOk || size.getWidth() <= 0 ||
        size.getHeight() <= 0 ||
        view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        // Nothing else holds the view yet, so it is released here.
        if (view)
            view->release();
        XCloseDisplay(w.display);
        return fail("the plug-in has no editor for X11 windows");
    }
    const int screen = DefaultScreen(w.display);
    w.window = XCreateSimpleWindow(w.display, RootWindow(w.display, screen), 0, 0,
                                   unsigned(size.getWidth()), unsigned(size.getHeight()), 0, 0,
                                   BlackPixel(w.display, screen));
    const std::string title =
        options.songPath.empty()
            ? std::string("LUMIPANE")
            : "LUMIPANE - " + utf8FromPath(pathFromUtf8(options.songPath).filename());
    XStoreName(w.display, w.window, title.c_str());
    // One size, as the editor has.
    XSizeHints* hints = XAllocSizeHints();
    // Equal minimum and maximum ask the window manager not to resize the window.
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = size.getWidth();
    hints->min_height = hints->max_height = size.getHeight();
    XSetWMNormalHints(w.display, w.window, hints);
    XFree(hints);
    w.deleteWindow = XInternAtom(w.display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(w.display, w.window, &w.deleteWindow, 1);
    // KeyPress feeds the Space toggle; StructureNotify delivers DestroyNotify.
    XSelectInput(w.display, w.window, KeyPressMask | StructureNotifyMask);
    XMapWindow(w.display, w.window);
    // The window must exist on the server before the editor embeds into it.
    XSync(w.display, False);

    auto* runLoop = new vsthost::HostRunLoop;
    auto* plugFrame = new vsthost::HostPlugFrame(runLoop);
    view->setFrame(plugFrame);
    int status = 0;
    if (view->attached(reinterpret_cast<void*>(w.window), kPlatformTypeX11EmbedWindowID) !=
        kResultOk) {
        status = fail("the editor could not be opened in the window");
    } else {
        interrupted = 0;
        // The previous handler is put back once playback and the wait are over.
        void (*previousHandler)(int) = std::signal(SIGINT, onWindowInterrupt);
        w.clock.restart();
        auto songNow = [&] { return w.clock.nowMs(); };
        // The editor's own timer draws; the song waits for the wall clock (minus pauses)
        // while the run loop and the window's events are served.
        int64_t target = 0;
        // target accumulates every request. Calls of 16 then 17 ms wait until clock 33, so a late
        // return shortens the next wait instead of adding drift.
        auto serve = [&](uint32_t ms) {
            target += ms;
            runLoop->runUntil(
                [&] { return !w.handleEvents() || interrupted || songNow() >= target; }, 1 << 30);
        };
        if (!session.followEditor(serve)) {
            status = fail("the plug-in did not send its display (Processor:openGUI)");
        } else {
            // The frame predicate stops playback early once the window closes or Ctrl-C arrives.
            playSong(session, song, {},
                     [&](const PlayedFrame&) { return !w.closed && !interrupted; });
            // The song is over; the window stays until it is closed.
            runLoop->runUntil([&] { return !w.handleEvents() || interrupted; }, 1 << 30);
            // 130 follows the shell convention of 128 plus the SIGINT number.
            status = interrupted ? 130 : 0;
        }
        std::signal(SIGINT, previousHandler);
        view->removed();
    }
    // The frame is detached before the view, frame and loop are released.
    view->setFrame(nullptr);
    view->release();
    plugFrame->release();
    runLoop->release();
    if (!w.closed)
        XDestroyWindow(w.display, w.window);
    XCloseDisplay(w.display);
    return status;
}

} // namespace lumipane::play
