// The built bundle's editor in a real Windows child window: the hosting library loads
// the module, the controller's view is attached to a top-level host window, a dot page
// is played through process, and the lit dots are read back from the child window with
// PrintWindow. Mouse input arrives as window messages. Needs a display.
#include <gtest/gtest.h>

#include <windows.h>

#include "LcdProbes.h"
#include "PluginHarness.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace lumipane::test {
namespace {

constexpr lumigui::CColor kOrange{219, 113, 35, 255};
// The MAIN button's place in the navigation strip.
constexpr int kMainX = 80;
constexpr int kMainY = 8;
constexpr int kMenuX = 240;
// Inside the text message view's entry field (the view sits at 16, 32).
constexpr int kFieldX = 16 + 200;
constexpr int kFieldY = 32 + 147;

// Runs this thread's message loop, as a host's UI thread does, for `ms`.
void pump(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    } while (GetTickCount() - start < ms);
}

// How long a reaction (a click, a key, a repaint) may take under wine on a busy
// machine; a passing wait ends as soon as the reaction shows.
constexpr DWORD kReactionLimitMs = 20000;

bool pumpUntil(const std::function<bool()>& done, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= ms)
            return false;
        pump(20);
    }
    return true;
}

// The host's side of the view: it grants every size the view asks for.
class TestPlugFrame : public Steinberg::IPlugFrame {
  public:
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                             Steinberg::ViewRect* size) override {
        ++requests;
        return view->onSize(size);
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::IPlugFrame::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    int requests = 0;
};

// The child window's picture, read through WM_PRINTCLIENT.
class Picture {
  public:
    explicit Picture(HWND window) {
        RECT r{};
        GetClientRect(window, &r);
        width = r.right;
        height = r.bottom;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ReleaseDC(nullptr, screen);
        if (bitmap && bits) {
            HGDIOBJ previous = SelectObject(dc, bitmap);
            if (PrintWindow(window, dc, PW_CLIENTONLY)) {
                GdiFlush();
                const auto* words = static_cast<const uint32_t*>(bits);
                pixels.assign(words, words + size_t(width) * size_t(height));
            }
            SelectObject(dc, previous);
            DeleteObject(bitmap);
        }
        DeleteDC(dc);
    }

    bool ok() const { return !pixels.empty(); }
    lumigui::CColor at(int x, int y) const {
        if (!ok() || x < 0 || y < 0 || x >= width || y >= height)
            return lumigui::kTransparentCColor;
        const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
        return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
    }
    // A binary PPM, for looking at what the window showed.
    void save(const char* path) const {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << width << ' ' << height << "\n255\n";
        for (uint32_t p : pixels) {
            const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
            out.write(rgb, 3);
        }
    }

    int width = 0;
    int height = 0;

  private:
    std::vector<uint32_t> pixels;
};

// With LUMIPANE_WINDOW_SNAPSHOTS naming a folder, the pictures read back are kept there
// as `name`.ppm, to be looked at.
void saveIfAsked(const Picture& picture, const char* name) {
    if (const char* folder = std::getenv("LUMIPANE_WINDOW_SNAPSHOTS"))
        picture.save((std::string(folder) + "\\" + name + ".ppm").c_str());
}

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

class EditorWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        module = loadBundle();
        ASSERT_TRUE(module);
        plugin = std::make_unique<PluginHarness>(*module);
        WNDCLASSW wc{};
        wc.lpfnWndProc = &hostWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LumipaneTestHost";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        RegisterClassW(&wc);
        RECT r{0, 0, 480, 288};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        host = CreateWindowExW(0, L"LumipaneTestHost", L"Host", WS_OVERLAPPEDWINDOW, 0, 0,
                               r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(host, nullptr) << "no display";
        ShowWindow(host, SW_SHOW);
        pump(50);
        view = plugin->controller()->createView("editor");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->isPlatformTypeSupported(Steinberg::kPlatformTypeHWND),
                  Steinberg::kResultTrue);
        ASSERT_EQ(view->setFrame(&plugFrame), Steinberg::kResultOk);
        ASSERT_EQ(view->attached(host, Steinberg::kPlatformTypeHWND), Steinberg::kResultOk);
        child = GetWindow(host, GW_CHILD);
        ASSERT_NE(child, nullptr);
        // Until the first picture is in the window.
        ASSERT_TRUE(
            pumpUntil([&] { return luminance(Picture(child).at(6, 280)) > 60; }, kReactionLimitMs));
    }

    void TearDown() override {
        if (view) {
            view->removed();
            view->release();
        }
        plugin.reset();
        if (host)
            DestroyWindow(host);
        pump(20);
    }

    void playDotPage(const uint32_t (&rows)[kPageRows]) {
        plugin->events().addSysex(dotPageMessage(0, rows), 0);
        ASSERT_EQ(plugin->process(256), Steinberg::kResultOk);
        pump(150);
    }

    void expectDots(const Picture& picture, const uint32_t (&rows)[kPageRows], int layout,
                    double scale) {
        ASSERT_TRUE(picture.ok());
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column) {
                const bool expected = ((rows[row] >> (15 - column)) & 1u) != 0;
                const lumigui::CPoint c = dotCentre(layout, row, column);
                EXPECT_EQ(looksLit(picture.at(int(scale * c.x), int(scale * c.y)), kOrange),
                          expected)
                    << "row " << row << " column " << column;
            }
    }

    void post(UINT message, WPARAM keys, int x, int y) {
        PostMessageW(child, message, keys, MAKELPARAM(x, y));
        pump(40);
    }

    std::unique_ptr<vsthost::LoadedModule> module;
    std::unique_ptr<PluginHarness> plugin;
    TestPlugFrame plugFrame;
    HWND host = nullptr;
    HWND child = nullptr;
    Steinberg::IPlugView* view = nullptr;
};

TEST_F(EditorWindow, TheChildWindowFillsTheEditorsSizeInsideTheHostsWindow) {
    RECT r{};
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 480);
    EXPECT_EQ(r.bottom, 288);
    EXPECT_EQ(GetParent(child), host);
    EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD);
}

TEST_F(EditorWindow, ADotPagePlayedThroughProcessLightsItsDotsInTheWindow) {
    uint32_t rows[16] = {};
    rows[3] = 0x8001;
    rows[10] = 0x0FF0;
    playDotPage(rows);
    const Picture picture(child);
    saveIfAsked(picture, "dot-page");
    expectDots(picture, rows, 1, 1.0);
}

TEST_F(EditorWindow, AtTheHostsScaleOfTwoTheWindowDoublesAndTheDotsLightAtTheirScaledCentres) {
    Steinberg::IPlugViewContentScaleSupport* scaling = nullptr;
    ASSERT_EQ(view->queryInterface(Steinberg::IPlugViewContentScaleSupport::iid,
                                   reinterpret_cast<void**>(&scaling)),
              Steinberg::kResultOk);
    RECT r{0, 0, 960, 576};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(host, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE);
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), Steinberg::kResultTrue);
    scaling->release();
    EXPECT_EQ(plugFrame.requests, 1);
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 960);
    EXPECT_EQ(client.bottom, 576);

    uint32_t rows[16] = {};
    rows[0] = 0xC003;
    rows[9] = 0x0FF0;
    playDotPage(rows);
    const Picture picture(child);
    saveIfAsked(picture, "dot-page-2x");
    // The backlight fills the corner of the bigger window too.
    EXPECT_GT(luminance(picture.at(950, 566)), 60);
    expectDots(picture, rows, 1, 2.0);
}

TEST_F(EditorWindow, AClickOnMainSwitchesTheLayoutAndAPressDraggedOffItDoesNot) {
    // Pressed on MAIN, dragged off and released below it: no switch.
    post(WM_LBUTTONDOWN, MK_LBUTTON, kMainX, kMainY);
    post(WM_MOUSEMOVE, MK_LBUTTON, kMainX, 150);
    post(WM_LBUTTONUP, 0, kMainX, 150);
    pump(100);
    EXPECT_EQ(plugin->engine().uiSubScreen, 0);

    post(WM_LBUTTONDOWN, MK_LBUTTON, kMainX, kMainY);
    post(WM_LBUTTONUP, 0, kMainX, kMainY);
    ASSERT_TRUE(pumpUntil([&] { return plugin->engine().uiSubScreen == 1; }, kReactionLimitMs));

    // The second layout shows the page's dots at its own places.
    uint32_t rows[16] = {};
    rows[2] = 0xF00F;
    playDotPage(rows);
    expectDots(Picture(child), rows, 2, 1.0);
}

TEST_F(EditorWindow, ARightClickOnMenuOpensItsMenuAndALeftClickChoosesTheTextScreen) {
    post(WM_RBUTTONDOWN, MK_RBUTTON, kMenuX, kMainY);
    post(WM_RBUTTONUP, 0, kMenuX, kMainY);
    pump(50);
    EXPECT_EQ(plugin->engine().uiScreen, kScreenMain) << "the menu only opens";
    // Its second entry, below the button: the text message view.
    post(WM_LBUTTONDOWN, MK_LBUTTON, 190, 47);
    post(WM_LBUTTONUP, 0, 190, 47);
    ASSERT_TRUE(
        pumpUntil([&] { return plugin->engine().uiScreen == kScreenMenu; }, kReactionLimitMs));
    EXPECT_EQ(plugin->engine().uiSubScreen, 1);
}

TEST_F(EditorWindow, TextTypedIntoTheMessageFieldReachesTheEngine) {
    // MENU twice: the text message view.
    for (int i = 0; i < 2; ++i) {
        post(WM_LBUTTONDOWN, MK_LBUTTON, kMenuX, kMainY);
        post(WM_LBUTTONUP, 0, kMenuX, kMainY);
    }
    ASSERT_TRUE(pumpUntil([&] { return plugin->engine().uiSubScreen == 1; }, kReactionLimitMs));
    // A click in the field starts the entry; the old text is taken away key by key.
    post(WM_LBUTTONDOWN, MK_LBUTTON, kFieldX, kFieldY);
    post(WM_LBUTTONUP, 0, kFieldX, kFieldY);
    post(WM_KEYDOWN, VK_END, 0, 0);
    for (int i = 0; i < 40; ++i)
        PostMessageW(child, WM_KEYDOWN, VK_BACK, 0);
    // Characters come as WM_CHAR; the editing keys as WM_KEYDOWN.
    for (wchar_t c : std::wstring(L"HELLO WINE"))
        PostMessageW(child, WM_CHAR, c, 0);
    post(WM_KEYDOWN, VK_RETURN, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return std::string(plugin->engine().messageText) == "HELLO WINE"; },
                          kReactionLimitMs))
        << plugin->engine().messageText;
}

// The host keeps the keyboard (its own shortcuts, the transport's Space) through clicks
// that start no editing; the field takes it while edited and gives it back at Return.
// Keys the editor does not use are handed back to the host through onKeyDown.
TEST_F(EditorWindow, TheKeyboardStaysWithTheHostExceptWhileTheTextFieldIsEdited) {
    SetForegroundWindow(host);
    SetFocus(host);
    ASSERT_EQ(GetFocus(), host);
    post(WM_LBUTTONDOWN, MK_LBUTTON, kMainX, kMainY);
    post(WM_LBUTTONUP, 0, kMainX, kMainY);
    EXPECT_EQ(GetFocus(), host) << "a click on a button takes no keyboard";
    EXPECT_EQ(view->onKeyDown(u' ', 7 /* KEY_SPACE */, 0), Steinberg::kResultFalse);
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), Steinberg::kResultFalse);

    for (int i = 0; i < 2; ++i) {
        post(WM_LBUTTONDOWN, MK_LBUTTON, kMenuX, kMainY);
        post(WM_LBUTTONUP, 0, kMenuX, kMainY);
    }
    ASSERT_TRUE(pumpUntil([&] { return plugin->engine().uiSubScreen == 1; }, kReactionLimitMs));
    EXPECT_EQ(GetFocus(), host);
    post(WM_LBUTTONDOWN, MK_LBUTTON, kFieldX, kFieldY);
    post(WM_LBUTTONUP, 0, kFieldX, kFieldY);
    EXPECT_EQ(GetFocus(), child) << "the edited field has the keyboard";
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), Steinberg::kResultTrue) << "the field uses it";
    post(WM_KEYDOWN, VK_RETURN, 0, 0);
    EXPECT_TRUE(pumpUntil([&] { return GetFocus() == host; }, kReactionLimitMs))
        << "the end of the editing gives the keyboard back";

    // A click elsewhere ends an editing too, and gives the keyboard back.
    post(WM_LBUTTONDOWN, MK_LBUTTON, kFieldX, kFieldY);
    post(WM_LBUTTONUP, 0, kFieldX, kFieldY);
    ASSERT_EQ(GetFocus(), child);
    post(WM_LBUTTONDOWN, MK_LBUTTON, 20, 270);
    post(WM_LBUTTONUP, 0, 20, 270);
    EXPECT_TRUE(pumpUntil([&] { return GetFocus() == host; }, kReactionLimitMs));
}

// The keyboard taken from the child window in the middle of an entry (WM_KILLFOCUS: the
// user clicked the host's window) ends the entry with the text typed so far; the window
// given the keyboard again (WM_SETFOCUS) starts nothing and hands it back. The host's
// onFocus(false) ends an entry the same way.
TEST_F(EditorWindow, TheKeyboardTakenAwayEndsTheEntryKeepingItsTextAndRegainedStartsNothing) {
    SetForegroundWindow(host);
    SetFocus(host);
    for (int i = 0; i < 2; ++i) {
        post(WM_LBUTTONDOWN, MK_LBUTTON, kMenuX, kMainY);
        post(WM_LBUTTONUP, 0, kMenuX, kMainY);
    }
    ASSERT_TRUE(pumpUntil([&] { return plugin->engine().uiSubScreen == 1; }, kReactionLimitMs));
    post(WM_LBUTTONDOWN, MK_LBUTTON, kFieldX, kFieldY);
    post(WM_LBUTTONUP, 0, kFieldX, kFieldY);
    ASSERT_EQ(GetFocus(), child);
    post(WM_KEYDOWN, VK_END, 0, 0);
    for (int i = 0; i < 40; ++i)
        PostMessageW(child, WM_KEYDOWN, VK_BACK, 0);
    for (wchar_t c : std::wstring(L"FOCUS"))
        PostMessageW(child, WM_CHAR, c, 0);
    pump(60);

    SetFocus(host);
    EXPECT_TRUE(pumpUntil([&] { return std::string(plugin->engine().messageText) == "FOCUS"; },
                          kReactionLimitMs))
        << plugin->engine().messageText;
    EXPECT_EQ(GetFocus(), host) << "the keyboard stays where the host put it";
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), Steinberg::kResultFalse) << "the entry has ended";

    SetFocus(child);
    EXPECT_TRUE(pumpUntil([&] { return GetFocus() == host; }, kReactionLimitMs))
        << "nothing is edited, so the keyboard goes back to the host";
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), Steinberg::kResultFalse);
    EXPECT_EQ(std::string(plugin->engine().messageText), "FOCUS");

    post(WM_LBUTTONDOWN, MK_LBUTTON, kFieldX, kFieldY);
    post(WM_LBUTTONUP, 0, kFieldX, kFieldY);
    ASSERT_EQ(GetFocus(), child) << "a click starts the entry again";
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), Steinberg::kResultTrue);
    EXPECT_EQ(view->onFocus(false), Steinberg::kResultTrue);
    EXPECT_TRUE(pumpUntil([&] { return GetFocus() == host; }, kReactionLimitMs));
    EXPECT_EQ(view->onKeyDown(u'b', 0, 0), Steinberg::kResultFalse);
}

// Keys pressed on the keyboard (SendInput), so the key state holds Ctrl as it does for a
// user: Ctrl+A selects the whole entry and the next key replaces it.
TEST_F(EditorWindow, CtrlAFromTheKeyboardSelectsTheEntryForTheNextKey) {
    for (int i = 0; i < 2; ++i) {
        post(WM_LBUTTONDOWN, MK_LBUTTON, kMenuX, kMainY);
        post(WM_LBUTTONUP, 0, kMenuX, kMainY);
    }
    ASSERT_TRUE(pumpUntil([&] { return plugin->engine().uiSubScreen == 1; }, kReactionLimitMs));
    SetForegroundWindow(host);
    post(WM_LBUTTONDOWN, MK_LBUTTON, kFieldX, kFieldY);
    post(WM_LBUTTONUP, 0, kFieldX, kFieldY);
    ASSERT_EQ(GetFocus(), child) << "a click gives the window the keyboard";
    auto press = [](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &input, sizeof input);
    };
    press(VK_CONTROL, false);
    press('A', false);
    press('A', true);
    press(VK_CONTROL, true);
    press('Q', false);
    press('Q', true);
    press(VK_RETURN, false);
    press(VK_RETURN, true);
    ASSERT_TRUE(pumpUntil([&] { return std::string(plugin->engine().messageText) == "q"; },
                          kReactionLimitMs))
        << plugin->engine().messageText;
}

TEST_F(EditorWindow, RemovingTheViewTakesTheChildWindowAwayAndTheHostWindowStays) {
    ASSERT_TRUE(IsWindow(child));
    wchar_t className[64] = {};
    ASSERT_GT(GetClassNameW(child, className, 64), 0);
    const auto owner = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(child, GWLP_HINSTANCE));
    view->removed();
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);
    // Its window class went with its last window: nothing of the module is left behind
    // for a host that unloads it.
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetClassInfoExW(owner, className, &info));
    // Attached again into the same window, it paints again.
    ASSERT_EQ(view->attached(host, Steinberg::kPlatformTypeHWND), Steinberg::kResultOk);
    child = GetWindow(host, GW_CHILD);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(
        pumpUntil([&] { return luminance(Picture(child).at(6, 280)) > 60; }, kReactionLimitMs));
}

} // namespace
} // namespace lumipane::test
