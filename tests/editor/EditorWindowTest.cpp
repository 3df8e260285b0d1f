// The built bundle's editor in a real X window: the hosting library loads the module,
// the controller's view is embedded in a host window on an Xvfb server, a dot page is
// played through process, and after 100 ms of the host's run loop the lit dots are in
// the window's pixels.

// gtest comes before the X headers, whose macros (None) clash with it.
#include <gtest/gtest.h>

#include "HostPlugFrame.h"
#include "LcdProbes.h"
#include "PluginHarness.h"
#include "XvfbServer.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>

namespace lumipane::test {
namespace {

using lumipane::testsupport::XvfbServer;
using lumipane::vsthost::HostPlugFrame;
using lumipane::vsthost::HostRunLoop;

// The colour a lit dot is compared against by looksLit in both tests.
constexpr lumigui::CColor kOrange{219, 113, 35, 255};

class EditorWindow : public ::testing::Test {
  protected:
    // Room for the editor at twice its size.
    static void SetUpTestSuite() { server = new XvfbServer("1280x800x24"); }
    // One Xvfb server serves the whole suite and is shut down only after the last test, so SetUp
    // never starts its own.
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    // Every step asserts and may return early, which is why TearDown checks each member before
    // releasing it. DISPLAY is set before the bundle loads so any X connection the module opens
    // reaches the Xvfb server. The 480x288 parent is the editor's unscaled size, which the scaling
    // test doubles to 960x576. The frame is set before attached() is called, and the test waits up
    // to 3000 ms for the bottom-left backlight so no dot is read before the first paint.
    void SetUp() override {
        if (server->display().empty())
            GTEST_SKIP() << "Xvfb is not available";
        setenv("DISPLAY", server->display().c_str(), 1);
        module = loadBundle();
        ASSERT_TRUE(module);
        plugin = std::make_unique<PluginHarness>(*module);
        host = XOpenDisplay(server->display().c_str());
        ASSERT_NE(host, nullptr);
        parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 480, 288, 0, 0, 0);
        XMapWindow(host, parent);
        XSync(host, False);
        runLoop = new HostRunLoop;
        plugFrame = new HostPlugFrame(runLoop);
        view = plugin->controller()->createView("editor");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(plugFrame), Steinberg::kResultOk);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"),
                  Steinberg::kResultOk);
        child = findChild();
        ASSERT_NE(child, 0u);
        // Until the first picture is on the window.
        ASSERT_TRUE(runLoop->runUntil([&] { return luminance(pixel(6, 280)) > 60; }, 3000));
    }

    // Teardown runs in roughly the reverse order of SetUp: the view is detached with removed() and
    // released before its frame and run loop. The plug-in is dropped before the parent window is
    // destroyed and the display is closed.
    void TearDown() override {
        if (view) {
            view->removed();
            view->release();
        }
        if (plugFrame)
            plugFrame->release();
        if (runLoop)
            runLoop->release();
        plugin.reset();
        if (host) {
            XDestroyWindow(host, parent);
            XCloseDisplay(host);
        }
    }

    // The editor creates its own window inside the parent, which can happen after attached()
    // returns. The loop therefore polls up to 50 times, pumping the run loop for 20 ms between
    // tries (about one second in all), and takes the first child. XSync makes the server see the
    // editor's requests before the tree is queried, and the child list is freed on every pass.
    Window findChild() {
        for (int attempt = 0; attempt < 50; ++attempt) {
            Window root = 0, up = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            Window found = 0;
            XSync(host, False);
            if (XQueryTree(host, parent, &root, &up, &children, &count) && count)
                found = children[0];
            if (children)
                XFree(children);
            if (found)
                return found;
            runLoop->runFor(20);
        }
        return 0;
    }

    // Reads a 1x1 image at (x, y) from the editor's window, not the parent. The unpacking takes
    // red from bits 16–23, green from bits 8–15 and blue from bits 0–7 of the 24-bit visual. When
    // the read fails, the fully opaque alpha is replaced by the transparent colour.
    lumigui::CColor pixel(int x, int y) {
        XImage* image = XGetImage(host, child, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return lumigui::kTransparentCColor;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return {uint8_t((p >> 16) & 0xFF), uint8_t((p >> 8) & 0xFF), uint8_t(p & 0xFF), 255};
    }

    static inline XvfbServer* server = nullptr;
    std::unique_ptr<vsthost::LoadedModule> module;
    std::unique_ptr<PluginHarness> plugin;
    Display* host = nullptr;
    Window parent = 0;
    Window child = 0;
    HostRunLoop* runLoop = nullptr;
    HostPlugFrame* plugFrame = nullptr;
    Steinberg::IPlugView* view = nullptr;
};

// Bit 15 - column is tested, so column 0 is the most significant bit. 0x8001 lights columns 0 and
// 15 of row 3, and 0x0FF0 lights columns 4 to 11 of row 10. All 256 dots are checked, so an unlit
// dot that looks lit fails as well.
TEST_F(EditorWindow, ADotPagePlayedThroughProcessLightsItsDotsInTheWindow) {
    uint32_t rows[16] = {};
    rows[3] = 0x8001;
    rows[10] = 0x0FF0;
    plugin->events().addSysex(dotPageMessage(0, rows), 0);
    ASSERT_EQ(plugin->process(256), Steinberg::kResultOk);
    // Processing only queues the page; the 100 ms of run loop lets the editor repaint before its
    // pixels are read.
    runLoop->runFor(100);
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const bool expected = ((rows[row] >> (15 - column)) & 1u) != 0;
            const lumigui::CPoint c = dotCentre(1, row, column);
            EXPECT_EQ(looksLit(pixel(int(c.x), int(c.y)), kOrange), expected)
                << "row " << row << " column " << column;
        }
    }
}

// The parent grows to 960x576 before the scale is set, and the scale change must ask the frame for
// exactly one resize. Both the view's reported size and the child window's real geometry are then
// checked to be doubled.
TEST_F(EditorWindow, AtTheHostsScaleOfTwoTheWindowDoublesAndTheDotsLightAtTheirScaledCentres) {
    Steinberg::IPlugViewContentScaleSupport* scaling = nullptr;
    ASSERT_EQ(view->queryInterface(Steinberg::IPlugViewContentScaleSupport::iid,
                                   reinterpret_cast<void**>(&scaling)),
              Steinberg::kResultOk);
    // The host makes room, as it does when the plug-in asks for the new size.
    XResizeWindow(host, parent, 960, 576);
    XSync(host, False);
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), Steinberg::kResultTrue);
    scaling->release();
    EXPECT_EQ(plugFrame->resizeRequests(), 1);
    Steinberg::ViewRect size;
    ASSERT_EQ(view->getSize(&size), Steinberg::kResultTrue);
    EXPECT_EQ(size.getWidth(), 960);
    EXPECT_EQ(size.getHeight(), 576);

    uint32_t rows[16] = {};
    rows[0] = 0xC003;
    rows[9] = 0x0FF0;
    plugin->events().addSysex(dotPageMessage(0, rows), 0);
    ASSERT_EQ(plugin->process(256), Steinberg::kResultOk);
    runLoop->runFor(150);
    XSync(host, False);
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(host, child, &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(width, 960u);
    EXPECT_EQ(height, 576u);
    // The backlight fills the corner of the bigger window too.
    EXPECT_GT(luminance(pixel(950, 566)), 60);
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const bool expected = ((rows[row] >> (15 - column)) & 1u) != 0;
            const lumigui::CPoint c = dotCentre(1, row, column);
            // At scale two each dot's unscaled centre from dotCentre is doubled on both axes.
            EXPECT_EQ(looksLit(pixel(int(2 * c.x), int(2 * c.y)), kOrange), expected)
                << "row " << row << " column " << column;
        }
    }
}

} // namespace
} // namespace lumipane::test
