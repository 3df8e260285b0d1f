// The LV2 UI as a host embeds it: suil loads the bundle's UI into a real X window on an
// Xvfb server of the test's own, with instance access to a DSP instance made by lilv,
// and the host's idle calls turn it. What run() plays shows in the window's pixels,
// clicks reach the engine through the UI's peer, and the host's scale sizes the window.

// gtest comes before the X headers, whose macros (None) clash with it.
#include <gtest/gtest.h>

#include "LcdProbes.h"
#include "Lv2Host.h"
#include "XvfbServer.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumipane::test {
namespace {

using lumipane::testsupport::XvfbServer;

constexpr lumigui::CColor kOrange{219, 113, 35, 255};
constexpr const char* kUiUri = "urn:murelight:lumipane#ui";

// Which host features an instantiation offers.
struct Offer {
    bool instanceAccess = true;
    bool parent = true;
    float scale = 0.0f; // 0: no scale option
};

class Lv2Ui : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new XvfbServer("1600x1200x24");
        suil_init(nullptr, nullptr, SUIL_ARG_NONE);
        // Kept mapped after suil closes it, with the libraries it brought (fontconfig):
        // leak reports can then name their frames, and the suppressions match them.
        dlopen(LUMIPANE_LV2_BUNDLE_PATH "/LUMIPANE_ui.so", RTLD_NOW | RTLD_NODELETE);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        if (server->display().empty())
            GTEST_SKIP() << "Xvfb is not available";
        setenv("DISPLAY", server->display().c_str(), 1);
        ASSERT_NE(world.plugin(), nullptr);
        plugin = std::make_unique<Lv2Plugin>(world);
        host = XOpenDisplay(server->display().c_str());
        ASSERT_NE(host, nullptr);
        // Room for the editor at twice its size.
        parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 960, 576, 0, 0, 0);
        XMapWindow(host, parent);
        XSync(host, False);
        suilHost = suil_host_new(nullptr, nullptr, nullptr, nullptr);
    }

    void TearDown() override {
        if (ui)
            suil_instance_free(ui);
        if (suilHost)
            suil_host_free(suilHost);
        plugin.reset();
        if (host) {
            XDestroyWindow(host, parent);
            XCloseDisplay(host);
        }
    }

    // The UI through suil, as a host loads an X11 UI into an X11 window.
    SuilInstance* instantiate(const Offer& offer, Window into = 0) {
        const LilvPlugin* lumipane = world.plugin();
        LilvUIs* uis = lilv_plugin_get_uis(lumipane);
        LilvNode* uiUri = lilv_new_uri(world.world(), kUiUri);
        const LilvUI* found = lilv_uis_get_by_uri(uis, uiUri);
        lilv_node_free(uiUri);
        if (!found) {
            lilv_uis_free(uis);
            return nullptr;
        }
        char* bundle =
            lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(found)), nullptr);
        char* binary =
            lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(found)), nullptr);

        scaleValue = offer.scale;
        options[0] = {LV2_OPTIONS_INSTANCE,
                      0,
                      world.urids().map(LV2_UI__scaleFactor),
                      sizeof(float),
                      world.urids().map(LV2_ATOM__Float),
                      &scaleValue};
        options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        resize = {this, [](LV2UI_Feature_Handle handle, int width, int height) {
                      static_cast<Lv2Ui*>(handle)->sizes.push_back({width, height});
                      return 0;
                  }};
        LV2_Feature instanceFeature{LV2_INSTANCE_ACCESS_URI,
                                    lilv_instance_get_handle(plugin->instance())};
        LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(into ? into : parent)};
        LV2_Feature resizeFeature{LV2_UI__resize, &resize};
        LV2_Feature mapFeature{LV2_URID__map, world.urids().mapFeatureData()};
        LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
        std::vector<const LV2_Feature*> features{&resizeFeature, &mapFeature};
        if (offer.instanceAccess)
            features.push_back(&instanceFeature);
        if (offer.parent)
            features.push_back(&parentFeature);
        if (offer.scale != 0.0f)
            features.push_back(&optionsFeature);
        features.push_back(nullptr);

        SuilInstance* made = suil_instance_new(
            suilHost, this, LV2_UI__X11UI, lilv_node_as_uri(lilv_plugin_get_uri(lumipane)), kUiUri,
            LV2_UI__X11UI, bundle, binary, features.data());
        lilv_free(bundle);
        lilv_free(binary);
        lilv_uis_free(uis);
        return made;
    }

    // Opens the UI, finds its window and waits for its first picture.
    void open(const Offer& offer = {}) {
        ui = instantiate(offer);
        ASSERT_NE(ui, nullptr);
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(
            suil_instance_extension_data(ui, LV2_UI__idleInterface));
        ASSERT_NE(idleInterface, nullptr);
        child = Window(reinterpret_cast<uintptr_t>(suil_instance_get_widget(ui)));
        ASSERT_NE(child, 0u);
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        ASSERT_TRUE(XQueryTree(host, child, &root, &up, &children, &count));
        if (children)
            XFree(children);
        EXPECT_EQ(up, parent) << "the widget is the editor's window inside the host's";
        ASSERT_TRUE(idleUntil([&] { return luminance(pixel(6, 280)) > 60; }, 3000));
    }

    // The host's idle calls, every few milliseconds, until `done` or the timeout.
    bool idleUntil(const std::function<bool()>& done, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done() && std::chrono::steady_clock::now() < end) {
            EXPECT_EQ(idleInterface->idle(suil_instance_get_handle(ui)), 0);
            usleep(5000);
        }
        return done();
    }
    void idleFor(int ms) {
        idleUntil([] { return false; }, ms);
    }

    lumigui::CColor pixel(int x, int y) {
        XImage* image = XGetImage(host, child, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return lumigui::kTransparentCColor;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return {uint8_t((p >> 16) & 0xFF), uint8_t((p >> 8) & 0xFF), uint8_t(p & 0xFF), 255};
    }

    void sendButton(int type, int x, int y, unsigned int state) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = host;
        e.xbutton.window = child;
        e.xbutton.root = DefaultRootWindow(host);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = Button1;
        e.xbutton.state = state;
        e.xbutton.time = ++clickTime;
        e.xbutton.same_screen = True;
        XSendEvent(host, child, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   &e);
        XFlush(host);
    }
    void click(int x, int y) {
        sendButton(ButtonPress, x, y, 0);
        sendButton(ButtonRelease, x, y, Button1Mask);
    }

    void expectDots(const uint32_t (&rows)[16], double scale) {
        for (int row = 0; row < 16; ++row) {
            for (int column = 0; column < 16; ++column) {
                const bool expected = ((rows[row] >> (15 - column)) & 1u) != 0;
                const lumigui::CPoint c = dotCentre(1, row, column);
                EXPECT_EQ(looksLit(pixel(int(scale * c.x), int(scale * c.y)), kOrange), expected)
                    << "row " << row << " column " << column;
            }
        }
    }

    static inline XvfbServer* server = nullptr;
    Lv2World world;
    std::unique_ptr<Lv2Plugin> plugin;
    Display* host = nullptr;
    Window parent = 0;
    Window child = 0;
    SuilHost* suilHost = nullptr;
    SuilInstance* ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    float scaleValue = 1.0f;
    LV2_Options_Option options[2]{};
    LV2UI_Resize resize{};
    std::vector<std::pair<int, int>> sizes;
    Time clickTime = 1000;
};

TEST_F(Lv2Ui, ADotPagePlayedThroughRunLightsItsDotsInTheWindow) {
    open();
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), std::make_pair(480, 288));
    uint32_t rows[16] = {};
    rows[3] = 0x8001;
    rows[10] = 0x0FF0;
    plugin->addMidi(0, dotPageMessage(0, rows));
    plugin->run(256);
    idleFor(150);
    expectDots(rows, 1.0);
}

TEST_F(Lv2Ui, ClicksInTheWindowEditTheInstancesEngine) {
    open();
    const int page = plugin->engine().editPage;
    ASSERT_EQ(plugin->engine().dotPages[page][2], 0u);
    // The edit button of the navigation strip, then a dot of the grid it opens.
    click(2 * 160 + 80, 8);
    idleFor(100);
    const int dotX = 16 + 24 * 5 + 12, dotY = 32 + 11 * 2 + 5;
    click(dotX, dotY);
    EXPECT_TRUE(idleUntil([&] { return plugin->engine().dotPages[page][2] == 0x0400u; }, 2000));
    // A second click takes the dot out again.
    click(dotX, dotY);
    EXPECT_TRUE(idleUntil([&] { return plugin->engine().dotPages[page][2] == 0u; }, 2000));
}

// The host learns of the user's edits from the notify port, once per edit, and
// of nothing else: neither played MIDI nor a switch of screens.
TEST_F(Lv2Ui, EditsInTheWindowAndOnlyThemTellTheHostTheStateChanged) {
    open();
    const std::vector<std::string> none;
    const std::vector<std::string> stateChanged = {LV2_STATE__StateChanged};
    uint32_t rows[16] = {};
    rows[0] = 0xFFFF;
    plugin->addMidi(0, dotPageMessage(0, rows));
    plugin->addMidi(1, {0xC0, 40});
    plugin->run(256);
    idleFor(100);
    plugin->run(256);
    EXPECT_EQ(plugin->notifications(), none) << "after played MIDI";

    // The edit button of the navigation strip: a screen, not an edit.
    click(2 * 160 + 80, 8);
    idleFor(100);
    plugin->run(256);
    EXPECT_EQ(plugin->notifications(), none) << "after a screen switch";

    const int page = plugin->engine().editPage;
    const int dotX = 16 + 24 * 5 + 12, dotY = 32 + 11 * 2 + 5;
    click(dotX, dotY);
    ASSERT_TRUE(idleUntil([&] { return plugin->engine().dotPages[page][2] == 0x0400u; }, 2000));
    plugin->run(256);
    EXPECT_EQ(plugin->notifications(), stateChanged) << "after a dot";
    plugin->run(256);
    EXPECT_EQ(plugin->notifications(), none) << "told once";
}

TEST_F(Lv2Ui, AtTheHostsScaleOfTwoTheWindowDoublesAndTheDotsLightAtTheirScaledCentres) {
    open({true, true, 2.0f});
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), std::make_pair(960, 576));
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(host, child, &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(width, 960u);
    EXPECT_EQ(height, 576u);
    uint32_t rows[16] = {};
    rows[0] = 0xC003;
    rows[9] = 0x0FF0;
    plugin->addMidi(0, dotPageMessage(0, rows));
    plugin->run(256);
    idleFor(150);
    EXPECT_GT(luminance(pixel(950, 566)), 60);
    expectDots(rows, 2.0);
}

TEST_F(Lv2Ui, AScaleSetThroughTheOptionsInterfaceResizesTheOpenWindow) {
    open();
    const auto* interface = static_cast<const LV2_Options_Interface*>(
        suil_instance_extension_data(ui, LV2_OPTIONS__interface));
    ASSERT_NE(interface, nullptr);
    const auto geometry = [&] {
        XSync(host, False);
        Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(host, child, &root, &x, &y, &width, &height, &border, &depth);
        return std::make_pair(int(width), int(height));
    };
    const auto setScale = [&](float scale) {
        scaleValue = scale;
        return interface->set(suil_instance_get_handle(ui), options);
    };
    struct Case {
        float scale;
        uint32_t status;
        std::pair<int, int> size;
    };
    // A scale the editor can't draw at is refused and changes nothing.
    const Case cases[] = {{2.0f, LV2_OPTIONS_SUCCESS, {960, 576}},
                          {0.0f, LV2_OPTIONS_ERR_BAD_VALUE, {960, 576}},
                          {1000.0f, LV2_OPTIONS_ERR_BAD_VALUE, {960, 576}},
                          {1.0f, LV2_OPTIONS_SUCCESS, {480, 288}}};
    for (const Case& c : cases) {
        EXPECT_EQ(setScale(c.scale), c.status) << "scale " << c.scale;
        idleFor(50);
        EXPECT_EQ(geometry(), c.size) << "scale " << c.scale;
        EXPECT_EQ(sizes.back(), c.size) << "scale " << c.scale;
    }
    // An option list without the scale is not one the UI knows.
    const LV2_Options_Option none[] = {{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    EXPECT_EQ(interface->set(suil_instance_get_handle(ui), none), LV2_OPTIONS_ERR_UNKNOWN);
}

TEST_F(Lv2Ui, TwoUisOfOneInstanceBothDrawWhatRunPlaysUntilOneCloses) {
    open();
    const Window firstChild = child;
    const Window secondParent =
        XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 600, 480, 288, 0, 0, 0);
    // Beside the first, not over it: covered pixels can't be read back.
    XMapWindow(host, secondParent);
    XSync(host, False);
    SuilInstance* second = instantiate({}, secondParent);
    ASSERT_NE(second, nullptr);
    const Window secondChild =
        Window(reinterpret_cast<uintptr_t>(suil_instance_get_widget(second)));
    const auto idleBoth = [&](int ms) {
        for (int waited = 0; waited < ms; waited += 5) {
            idleInterface->idle(suil_instance_get_handle(ui));
            idleInterface->idle(suil_instance_get_handle(second));
            usleep(5000);
        }
    };

    child = secondChild;
    for (int waited = 0; waited < 3000 && luminance(pixel(6, 280)) <= 60; waited += 5)
        idleBoth(5);
    ASSERT_GT(luminance(pixel(6, 280)), 60) << "the second window shows its first picture";

    // One frame ring for the instance: both windows get every frame.
    uint32_t rows[16] = {};
    rows[1] = 0xF00F;
    plugin->addMidi(0, dotPageMessage(0, rows));
    plugin->run(256);
    idleBoth(200);
    for (const Window window : {firstChild, secondChild}) {
        child = window;
        expectDots(rows, 1.0);
    }

    // The one left open goes on drawing.
    suil_instance_free(second);
    child = firstChild;
    uint32_t next[16] = {};
    next[14] = 0x0180;
    plugin->addMidi(0, dotPageMessage(0, next));
    plugin->run(256);
    idleFor(200);
    expectDots(next, 1.0);
    XDestroyWindow(host, secondParent);
}

TEST_F(Lv2Ui, WithoutInstanceAccessOrAParentWindowNoUiIsMade) {
    const Offer cases[] = {{false, true, 0.0f}, {true, false, 0.0f}, {false, false, 0.0f}};
    for (const Offer& offer : cases) {
        SuilInstance* made = instantiate(offer);
        EXPECT_EQ(made, nullptr) << "instance access " << offer.instanceAccess << ", parent "
                                 << offer.parent;
        if (made)
            suil_instance_free(made);
    }
}

} // namespace
} // namespace lumipane::test
