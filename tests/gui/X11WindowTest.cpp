// A real window: the editor base embeds its frame in a host window on an Xvfb server,
// the test clicks and types with synthetic X events and reads the window's pixels back.

// gtest comes before the X headers, whose macros (None) clash with it.
#include <gtest/gtest.h>

#include "HostPlugFrame.h"
#include "PluginEditorSupport.h"
#include "StrictXEmbedder.h"
#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace lumigui {
namespace {

using lumipane::testsupport::XvfbServer;
using lumipane::vsthost::HostPlugFrame;
using lumipane::vsthost::HostRunLoop;
using test::SampleEditor;

// One Xvfb server serves the whole suite. Each test opens its own connection, a 480 by 288 parent
// window, a run loop, a plug frame and a SampleEditor attached into that parent, and finds the
// editor's window as child.
class X11Window : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = new XvfbServer("640x480x24"); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        // An empty display name means no server could be started, so the test is skipped rather
        // than failed.
        if (server->display().empty())
            GTEST_SKIP() << "Xvfb is not available";
        // DISPLAY is set so that code opening the display from the environment reaches the same
        // server as host.
        setenv("DISPLAY", server->display().c_str(), 1);
        host = XOpenDisplay(server->display().c_str());
        ASSERT_NE(host, nullptr);
        parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 480, 288, 0, 0, 0);
        XMapWindow(host, parent);
        XSync(host, False);
        runLoop = new HostRunLoop;
        plugFrame = new HostPlugFrame(runLoop);
        editor = new SampleEditor;
        editor->setFrame(plugFrame);
        // The parent's id goes in as a pointer with the platform type string. platformOpened then
        // tells whether a window was really made.
        ASSERT_EQ(editor->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"),
                  Steinberg::kResultTrue);
        ASSERT_TRUE(editor->platformOpened);
        child = findChild();
        ASSERT_NE(child, 0u);
        // Until the first picture is on the window.
        ASSERT_TRUE(runLoop->runUntil([&] { return near(pixel(5, 5), kBacklight); }, 3000));
    }
    void TearDown() override {
        // host is null when SetUp skipped before opening the display. Nothing has been made then.
        if (!host)
            return;
        // The editor is detached and released before the plug frame and run loop it was built on.
        // The window and connection are released last.
        editor->removed();
        editor->release();
        plugFrame->release();
        runLoop->release();
        XDestroyWindow(host, parent);
        XCloseDisplay(host);
    }

    Window findChild() {
        Window root = 0, parentOfParent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        // The child appears after the editor opens, so the tree is polled up to 50 times, with 20
        // ms of run loop between tries.
        for (int attempt = 0; attempt < 50 && !found; ++attempt) {
            XSync(host, False);
            if (XQueryTree(host, parent, &root, &parentOfParent, &children, &count) && count)
                found = children[0];
            // XQueryTree allocates the list on every successful call, so it is freed each attempt.
            if (children)
                XFree(children);
            children = nullptr;
            if (!found)
                runLoop->runFor(20);
        }
        return found;
    }

    CColor pixel(int x, int y) {
        // One-pixel read from the child. A failed read returns kTransparentCColor instead of
        // touching a null image.
        XImage* image = XGetImage(host, child, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return kTransparentCColor;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        // Red, green and blue are taken from bits 16..23, 8..15 and 0..7 of the pixel value.
        return {uint8_t((p >> 16) & 0xFF), uint8_t((p >> 8) & 0xFF), uint8_t(p & 0xFF), 255};
    }

    // Allows 2 per channel and ignores alpha.
    static bool near(const CColor& a, const CColor& b) {
        return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 &&
               std::abs(a.blue - b.blue) <= 2;
    }

    // XSendEvent delivers straight to the child, whatever the pointer position, with the event
    // mask matching the event type.
    void sendButton(int type, unsigned int button, int x, int y, unsigned int state, Time time) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = host;
        e.xbutton.window = child;
        e.xbutton.root = DefaultRootWindow(host);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = button;
        e.xbutton.state = state;
        e.xbutton.time = time;
        e.xbutton.same_screen = True;
        XSendEvent(host, child, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   &e);
        XFlush(host);
    }
    void click(int x, int y, Time time) {
        sendButton(ButtonPress, Button1, x, y, 0, time);
        // The release comes 10 ms after the press. Its state carries Button1Mask, since the button
        // is still down as it is released.
        sendButton(ButtonRelease, Button1, x, y, Button1Mask, time + 10);
    }
    // Only a KeyPress is sent, with state 0, so no modifiers. The keycode is looked up for the
    // keysym on this server.
    void sendKey(KeySym sym) {
        XEvent e{};
        e.xkey.type = KeyPress;
        e.xkey.display = host;
        e.xkey.window = child;
        e.xkey.root = DefaultRootWindow(host);
        e.xkey.keycode = XKeysymToKeycode(host, sym);
        e.xkey.same_screen = True;
        XSendEvent(host, child, False, KeyPressMask, &e);
        XFlush(host);
    }

    static inline XvfbServer* server = nullptr;
    // kBacklight is expected across the frame, and kBox at (150, 120) inside the editor's box.
    static constexpr CColor kBacklight{219, 113, 35, 255};
    static constexpr CColor kBox{58, 79, 211, 255};
    Display* host = nullptr;
    Window parent = 0;
    Window child = 0;
    HostRunLoop* runLoop = nullptr;
    HostPlugFrame* plugFrame = nullptr;
    SampleEditor* editor = nullptr;
};

TEST_F(X11Window, EmbedsTheFrameAndShowsItsPicture) {
    EXPECT_TRUE(near(pixel(5, 5), kBacklight));
    EXPECT_TRUE(near(pixel(150, 120), kBox));
    EXPECT_TRUE(near(pixel(479, 287), kBacklight));
    // tickResults is filled by the editor's idle timer, which only runs if the host loop drives
    // it.
    EXPECT_TRUE(runLoop->runUntil([&] { return !editor->tickResults.empty(); }, 3000))
        << "the idle timer runs on the host's loop";
}

TEST_F(X11Window, TheChildCarriesXEmbedInfoBeforeItIsMapped) {
    // With the parent's substructure redirected, the child's map request reaches this
    // "host" instead of mapping the window: what the host reads then is what it gets.
    editor->removed();
    XSelectInput(host, parent, SubstructureRedirectMask);
    XSync(host, False);
    ASSERT_EQ(editor->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"),
              Steinberg::kResultTrue);
    ASSERT_TRUE(editor->platformOpened);
    XEvent event{};
    bool requested = false;
    // The child's map request is awaited for up to 100 tries, 10 ms apart.
    for (int attempt = 0; attempt < 100 && !requested; ++attempt) {
        XSync(host, False);
        requested = XCheckTypedWindowEvent(host, parent, MapRequest, &event);
        if (!requested)
            runLoop->runFor(10);
    }
    ASSERT_TRUE(requested);
    const Window requester = event.xmaprequest.window;
    const Atom xembedInfo = XInternAtom(host, "_XEMBED_INFO", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // With AnyPropertyType the read succeeds whatever the type, which is then checked on its own.
    ASSERT_EQ(XGetWindowProperty(host, requester, xembedInfo, 0, 2, False, AnyPropertyType, &type,
                                 &format, &count, &after, &data),
              Success);
    EXPECT_EQ(type, xembedInfo);
    EXPECT_EQ(format, 32);
    ASSERT_EQ(count, 2u);
    const long* info = reinterpret_cast<const long*>(data);
    EXPECT_EQ(info[0], 0) << "version";
    EXPECT_EQ(info[1], 1) << "flags: XEMBED_MAPPED, the editor wants to be seen";
    XFree(data);
    // The redirect is removed and the child mapped by hand, leaving a normal embedding for
    // TearDown.
    XSelectInput(host, parent, 0);
    XMapWindow(host, requester);
    XSync(host, False);
}

TEST_F(X11Window, AnEmbedderThatFollowsXEmbedShowsTheEditorAndItTakesClicks) {
    editor->removed();
    // The embedder is set up before attaching, so it sees the very first map request.
    test::StrictXEmbedder embedder(host, parent);
    ASSERT_EQ(editor->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"),
              Steinberg::kResultTrue);
    ASSERT_TRUE(editor->platformOpened);
    // child is cleared so that viewable() and pixel() wait until the embedder has found its
    // client.
    child = 0;
    auto viewable = [&] {
        XWindowAttributes a{};
        return child && XGetWindowAttributes(host, child, &a) && a.map_state == IsViewable;
    };
    // Shown, painted, and still shown a moment later (no unmap follows).
    ASSERT_TRUE(runLoop->runUntil(
        [&] {
            embedder.pump();
            child = embedder.client;
            return viewable() && near(pixel(5, 5), kBacklight);
        },
        3000))
        << "XEmbed flags " << embedder.flags;
    runLoop->runUntil(
        [&] {
            embedder.pump();
            return false;
        },
        100);
    EXPECT_TRUE(viewable());
    EXPECT_EQ(embedder.flags & test::StrictXEmbedder::kMapped, test::StrictXEmbedder::kMapped);
    // A press and release give two reports, values 1 then 0.
    click(150, 120, 500);
    EXPECT_TRUE(runLoop->runUntil(
        [&] {
            embedder.pump();
            return editor->reports.size() >= 2;
        },
        3000));
    // This clears the masks the embedder selected on parent through the same connection.
    XSelectInput(host, parent, 0);
}

TEST_F(X11Window, ClicksArriveAndADoubleClickIsTwoMouseDowns) {
    click(150, 120, 1000);
    click(150, 120, 1100); // the second press of a double click
    // Two press and release pairs give four reports, all with the same tag.
    ASSERT_TRUE(runLoop->runUntil([&] { return editor->reports.size() >= 4; }, 3000));
    const std::vector<std::pair<int32_t, float>> expected = {
        {0x10008001, 1.0f}, {0x10008001, 0.0f}, {0x10008001, 1.0f}, {0x10008001, 0.0f}};
    EXPECT_EQ(editor->reports, expected);
}

TEST_F(X11Window, WindowKeysReachTheTextEntryAfterAClick) {
    // (50, 147) is where the editor's text field is expected.
    click(50, 147, 2000);
    ASSERT_TRUE(runLoop->runUntil([&] { return editor->edit->isEditing(); }, 3000));
    sendKey(XK_o);
    sendKey(XK_k);
    sendKey(XK_Return);
    ASSERT_TRUE(runLoop->runUntil([&] { return !editor->reports.empty(); }, 3000));
    // Return committed the two typed letters in order.
    EXPECT_EQ(editor->edit->getText(), "ok");
    // While typing the field was filled; after the entry it shows the text again.
    EXPECT_FALSE(editor->edit->isEditing());
}

TEST_F(X11Window, TheKeyboardIsTakenOnlyWhileTheTextIsEditedAndThenGivenBack) {
    auto focus = [&] {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(host, &focused, &revert);
        return focused;
    };
    // The keyboard starts on the parent, as it would in a host.
    XSetInputFocus(host, parent, RevertToParent, CurrentTime);
    XSync(host, False);
    ASSERT_EQ(focus(), parent);

    click(150, 120, 3000); // a button: the host keeps its keys
    ASSERT_TRUE(runLoop->runUntil([&] { return editor->reports.size() >= 2; }, 3000));
    // The extra 20 ms gives a late focus change time to show.
    runLoop->runFor(20);
    EXPECT_EQ(focus(), parent);

    // A real key with the pointer over the editor: nothing there wants it, so the X
    // server hands it on to the host's window.
    XSelectInput(host, parent, KeyPressMask);
    // XTest moves the real pointer over the editor, and the key goes through the server's own
    // focus handling, unlike sendKey, which targets the child directly.
    XTestFakeMotionEvent(host, DefaultScreen(host), 300, 200, CurrentTime);
    XTestFakeKeyEvent(host, XKeysymToKeycode(host, XK_space), True, CurrentTime);
    XTestFakeKeyEvent(host, XKeysymToKeycode(host, XK_space), False, CurrentTime);
    XSync(host, False);
    XEvent key{};
    bool hostGotKey = false;
    runLoop->runUntil(
        [&] {
            XSync(host, False);
            hostGotKey = hostGotKey || XCheckTypedWindowEvent(host, parent, KeyPress, &key);
            return hostGotKey;
        },
        3000);
    EXPECT_TRUE(hostGotKey) << "Space reaches the host";
    XSelectInput(host, parent, 0);

    click(50, 147, 4000); // the text field: the keys are the editor's while it is edited
    ASSERT_TRUE(runLoop->runUntil([&] { return editor->edit->isEditing(); }, 3000));
    // While the field is edited, the keyboard focus moves to the child.
    EXPECT_TRUE(runLoop->runUntil([&] { return focus() == child; }, 3000));

    sendKey(XK_Return);
    ASSERT_TRUE(runLoop->runUntil([&] { return !editor->edit->isEditing(); }, 3000));
    // Ending the entry with Return hands the focus back to the parent.
    EXPECT_TRUE(runLoop->runUntil([&] { return focus() == parent; }, 3000));

    // Ended by a click elsewhere, the entry gives the keyboard back as well.
    click(50, 147, 5000);
    ASSERT_TRUE(runLoop->runUntil([&] { return focus() == child; }, 3000));
    click(150, 120, 6000);
    ASSERT_TRUE(runLoop->runUntil([&] { return !editor->edit->isEditing(); }, 3000));
    EXPECT_TRUE(runLoop->runUntil([&] { return focus() == parent; }, 3000));
}

TEST_F(X11Window, ChangesAreRepaintedFromTheIdleWork) {
    // The frame's first view is expected to be the box drawn at (150, 120).
    auto* box = dynamic_cast<CViewContainer*>(editor->getFrame()->getView(0));
    ASSERT_NE(box, nullptr);
    // Only the run loop runs after this, so the repaint must come from the frame's idle work, with
    // no explicit draw.
    box->setVisible(false);
    ASSERT_TRUE(runLoop->runUntil([&] { return near(pixel(150, 120), kBacklight); }, 3000));
}

TEST_F(X11Window, AnInvalidParentWindowFailsTheWindowButNotTheProcess) {
    editor->removed();
    ASSERT_EQ(editor->attached(reinterpret_cast<void*>(uintptr_t{0x7fffff}), "X11EmbedWindowID"),
              Steinberg::kResultTrue);
    // attached still returns kResultTrue, but no window is opened for this parent.
    EXPECT_FALSE(editor->platformOpened);
    // The frame without a window still takes idle work and invalidation.
    editor->getFrame()->invalid();
    // 50 ms of idle work on a frame with no window.
    runLoop->runFor(50);
    editor->removed();
    ASSERT_EQ(editor->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"),
              Steinberg::kResultTrue);
    EXPECT_TRUE(editor->platformOpened);
}

TEST_F(X11Window, OpeningAndClosingTheWindowManyTimesLeavesNothingBehind) {
    editor->removed();
    const int64_t before = CBaseObject::liveObjects();
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(editor->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"),
                  Steinberg::kResultTrue);
        ASSERT_TRUE(editor->platformOpened);
        // Every tenth round runs 40 ms so timers and event handlers actually fire. The other
        // rounds detach almost at once.
        runLoop->runFor(i % 10 == 0 ? 40 : 1);
        editor->removed();
    }
    EXPECT_EQ(CBaseObject::liveObjects(), before);
    // No timer or event handler may stay registered on the host's loop.
    EXPECT_EQ(runLoop->timerCount(), 0u);
    EXPECT_EQ(runLoop->handlerCount(), 0u);
    // Attached again for the fixture's own teardown.
    ASSERT_EQ(editor->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"),
              Steinberg::kResultTrue);
}

// A server without shared memory (a remote display): the pixels go through the
// connection, and the window shows the same.
class X11WindowWithoutSharedMemory : public X11Window {
  protected:
    static void SetUpTestSuite() {
        // gtest calls this function in place of the base one. The extra arguments start the server
        // without the shared memory extension.
        server = new XvfbServer("640x480x24", {"-extension", "MIT-SHM"});
    }
};

TEST_F(X11WindowWithoutSharedMemory, ShowsThePictureAndItsChanges) {
    EXPECT_TRUE(near(pixel(5, 5), kBacklight));
    EXPECT_TRUE(near(pixel(150, 120), kBox));
    auto* box = dynamic_cast<CViewContainer*>(editor->getFrame()->getView(0));
    ASSERT_NE(box, nullptr);
    box->setVisible(false);
    // A change must also reach the window over the connection.
    EXPECT_TRUE(runLoop->runUntil([&] { return near(pixel(150, 120), kBacklight); }, 3000));
}

} // namespace
} // namespace lumigui
