#include "EditorWindow.h"

#include "SongClock.h"
#include "SongPlayer.h"
#include "Utf8Path.h"
#include "Win32Strings.h"
#include "pluginterfaces/gui/iplugview.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

using namespace Steinberg;

namespace lumipane::play {
namespace {

std::atomic<bool> interrupted{false};

// Ctrl-C and Ctrl-Break in the console the player was started from.
BOOL WINAPI onConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    interrupted = true;
    return TRUE;
}

constexpr wchar_t kWindowClass[] = L"LumipanePlayWindow";

// The top-level window and the song clock, which stands still while paused.
struct Window {
    HWND window = nullptr;
    bool closed = false;
    SongClock clock;

    // Serves the thread's messages (the editor's timers among them) for up to
    // `waitMs`; false once the window is closed.
    bool serve(DWORD waitMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
        MSG message;
        while (!closed && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Space pauses wherever it is pressed in the window, the editor included.
            if (message.message == WM_KEYDOWN && message.wParam == VK_SPACE &&
                (message.hwnd == window || IsChild(window, message.hwnd))) {
                if ((message.lParam & (1 << 30)) == 0) // not a repeat
                    clock.togglePause();
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return !closed;
    }
};

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(create->lpCreateParams));
        break;
    }
    case WM_CLOSE:
        // The view is taken out before the window goes.
        if (w)
            w->closed = true;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The host's side of the view: the editor has one size, so resizing is refused.
class PlayPlugFrame : public IPlugFrame {
  public:
    tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Lives on the stack of showSongInWindow, longer than the view holds it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

} // namespace

int showSongInWindow(PluginSession& session, const Song& song, const PlayOptions& options,
                     const PlayStreams& streams) {
    auto fail = [&](const std::string& why) {
        std::fprintf(streams.err, "lumipane-play: --window: %s\n", why.c_str());
        return 1;
    };
    IPlugView* view = session.createEditorView();
    ViewRect size{};
    if (!view || view->getSize(&size) != kResultOk || size.getWidth() <= 0 ||
        size.getHeight() <= 0 || view->isPlatformTypeSupported(kPlatformTypeHWND) != kResultTrue) {
        if (view)
            view->release();
        return fail("the plug-in has no editor for Windows windows");
    }

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassW(&windowClass);
    // One size, as the editor has: no sizing border, no maximize box.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT frame{0, 0, size.getWidth(), size.getHeight()};
    AdjustWindowRect(&frame, style, FALSE);
    const std::string title =
        options.songPath.empty()
            ? std::string("LUMIPANE")
            : "LUMIPANE - " + utf8FromPath(pathFromUtf8(options.songPath).filename());
    Window w;
    w.window = CreateWindowExW(0, kWindowClass, wideFromUtf8(title).c_str(), style, CW_USEDEFAULT,
                               CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                               nullptr, nullptr, instance, &w);
    if (!w.window) {
        view->release();
        return fail("no display to open the window on");
    }
    ShowWindow(w.window, SW_SHOW);
    UpdateWindow(w.window);

    PlayPlugFrame plugFrame;
    view->setFrame(&plugFrame);
    int status = 0;
    if (view->attached(w.window, kPlatformTypeHWND) != kResultOk) {
        status = fail("the editor could not be opened in the window");
    } else {
        interrupted = false;
        SetConsoleCtrlHandler(&onConsoleControl, TRUE);
        w.clock.restart();
        auto songNow = [&] { return w.clock.nowMs(); };
        // The editor's own timers draw; the song waits for the wall clock (minus
        // pauses) while the window's messages are served.
        int64_t target = 0;
        auto serve = [&](uint32_t ms) {
            target += ms;
            while (!w.closed && !interrupted) {
                const int64_t ahead = target - songNow();
                if (ahead <= 0)
                    break;
                w.serve(DWORD(std::min<int64_t>(ahead, 10)));
            }
        };
        if (!session.followEditor(serve)) {
            status = fail("the plug-in did not send its display (Processor:openGUI)");
        } else {
            playSong(session, song, {},
                     [&](const PlayedFrame&) { return !w.closed && !interrupted; });
            // The song is over; the window stays until it is closed.
            while (w.serve(10) && !interrupted) {
            }
            status = interrupted ? 130 : 0;
        }
        SetConsoleCtrlHandler(&onConsoleControl, FALSE);
        view->removed();
    }
    view->setFrame(nullptr);
    view->release();
    DestroyWindow(w.window);
    return status;
}

} // namespace lumipane::play
