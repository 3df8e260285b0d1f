// The frame's window on Windows: a child window of the host's window. Pending areas are
// painted into an off-screen surface (the frame's background makes its pixels opaque),
// copied into a DIB section and blitted on WM_PAINT;
// WM_PRINTCLIENT answers from the same pixels, so PrintWindow reads the picture back.
// The keyboard stays with the host (its shortcuts, its transport keys) except while a
// view wants the keys (a text entry being edited, a pop-up menu).
#include "Frame.h"
#include "OffscreenSurface.h"
#include "Win32Input.h"

#include <windows.h>
#include <windowsx.h>

#include <cstring>

namespace lumigui {
namespace {

// How often pending areas are flushed to the window between idle calls (about 60 Hz).
constexpr uint32_t kPaintPeriodMs = 16;

// The module this code is linked into: its window class is registered under it, so two
// plug-ins built from this toolkit never share a class.
HINSTANCE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

// One class name per module address, so a second copy of the toolkit in another module
// registers its own window procedure.
const wchar_t* windowClassName() {
    static wchar_t name[64] = {};
    if (!name[0])
        wsprintfW(name, L"LumiguiFrame%p", static_cast<void*>(thisModule()));
    return name;
}

// Windows of the class now open. A module's classes outlive it unless unregistered, so
// the class goes with the last window, before the host can unload the module.
int openWindows = 0;

class Win32Frame;
LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

bool registerWindowClass() {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(thisModule(), windowClassName(), &existing))
        return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &windowProc;
    wc.hInstance = thisModule();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = nullptr; // every pixel comes from the DIB: no erase flash
    wc.lpszClassName = windowClassName();
    return RegisterClassExW(&wc) != 0;
}

class Win32Frame : public IPlatformFrame {
  public:
    Win32Frame(CFrame& f, EventLoopPtr l) : frame(f), loop(std::move(l)) {}

    ~Win32Frame() override {
        if (paintTimerId)
            loop->removeTimer(paintTimerId);
        if (window) {
            if (GetFocus() == window)
                returnKeyboard();
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
            if (--openWindows == 0)
                UnregisterClassW(windowClassName(), thisModule());
        }
        releaseBuffers();
    }

    bool create(HWND parent) {
        if (!registerWindowClass())
            return false;
        const CRect pixels = frame.getPixelSize();
        window = CreateWindowExW(0, windowClassName(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                 0, 0, int(pixels.getWidth()), int(pixels.getHeight()), parent,
                                 nullptr, thisModule(), nullptr);
        if (!window)
            return false;
        ++openWindows;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        if (!createBuffers())
            return false;
        paintTimerId = loop->addTimer(kPaintPeriodMs, [this] {
            present();
            // A host that puts the keyboard here by itself gets it back: no view uses it.
            if (!keyboardHeld && GetFocus() == window)
                returnKeyboard();
        });
        return paintTimerId != 0;
    }

    void areasInvalidated() override {}

    // The window takes the keyboard only while a view wants the keys, and gives it back to
    // the host's window that had it.
    void keyboardWanted(bool wanted) override {
        keyboardHeld = wanted;
        HWND focused = GetFocus();
        if (wanted && focused != window) {
            hostFocus = focused;
            SetFocus(window);
        } else if (!wanted && focused == window && !losingKeyboard) {
            returnKeyboard();
        }
    }

    void idleDone() override { present(); }

    void scaleFactorChanged() override {
        releaseBuffers();
        createBuffers();
        const CRect pixels = frame.getPixelSize();
        SetWindowPos(window, nullptr, 0, 0, int(pixels.getWidth()), int(pixels.getHeight()),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) {
        // The frame may be closed by a handler; the platform goes with it.
        SharedPointer<CView> keepFrame(&frame);
        switch (message) {
        case WM_PAINT: {
            present();
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            blit(dc, ps.rcPaint);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: {
            present();
            RECT all{0, 0, width, height};
            blit(reinterpret_cast<HDC>(wParam), all);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            // Hosts that route keys like a dialog still give the text entry every key.
            return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
            mouseDown(message, wParam, lParam);
            return message >= WM_XBUTTONDOWN ? TRUE : 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_XBUTTONUP:
            mouseUp(message, wParam, lParam);
            return message == WM_XBUTTONUP ? TRUE : 0;
        case WM_MOUSEMOVE:
            if (!frame.isClosing())
                frame.platformOnMouseMoved(toUnits(lParam), mouseState(wParam));
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the mouse in the middle of a drag (a host's dialog).
            if (reinterpret_cast<HWND>(lParam) != window && heldButtons && !frame.isClosing()) {
                heldButtons = 0;
                frame.platformOnMouseCancel();
            }
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (key(message, wParam))
                return 0;
            break;
        case WM_KILLFOCUS:
            // The keyboard was taken while an entry was typed (a click in the host's
            // window, another program): the entry ends as if the user ended it, keeping
            // its text, so no view is left asking for keys it no longer gets. The keyboard
            // stays where it went; moving it inside this message is not allowed.
            if (keyboardHeld && reinterpret_cast<HWND>(wParam) != window && !frame.isClosing()) {
                losingKeyboard = true;
                hostFocus = nullptr;
                frame.setFocusView(nullptr);
                losingKeyboard = false;
            }
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            if (character(static_cast<char16_t>(wParam)))
                return 0;
            break;
        default:
            break;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

  private:
    bool createBuffers() {
        scale = frame.getScaleFactor();
        const CRect pixels = frame.getPixelSize();
        width = int(pixels.getWidth());
        height = int(pixels.getHeight());
        surface = createOffscreenSurface(width, height, scale);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // rows top-down, like the surface's
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits),
                                  nullptr, 0);
        memoryDc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        if (!surface || !bitmap || !memoryDc)
            return false;
        previousBitmap = SelectObject(memoryDc, bitmap);
        return true;
    }

    void releaseBuffers() {
        if (memoryDc) {
            SelectObject(memoryDc, previousBitmap);
            DeleteDC(memoryDc);
        }
        if (bitmap)
            DeleteObject(bitmap);
        memoryDc = nullptr;
        bitmap = nullptr;
        bits = nullptr;
        surface.reset();
    }

    // Paints what the frame recorded and copies it into the DIB; the window shows it at
    // its next WM_PAINT.
    void present() {
        if (!surface || !bits || !frame.hasPendingAreas() || frame.isClosing())
            return;
        std::vector<CRect> areas;
        {
            std::unique_ptr<CDrawContext> context = surface->drawingContext();
            if (!context)
                return;
            areas = frame.paintPendingAreas(*context);
        }
        for (CRect area : areas) {
            area = scaledToPixels(area, scale);
            RECT r{std::max(0, int(area.left)), std::max(0, int(area.top)),
                   std::min(width, int(area.right)), std::min(height, int(area.bottom))};
            if (r.left >= r.right || r.top >= r.bottom)
                continue;
            for (int y = r.top; y < r.bottom; ++y)
                std::memcpy(bits + size_t(y) * size_t(width) + r.left, surface->row(y) + r.left,
                            size_t(r.right - r.left) * sizeof(uint32_t));
            InvalidateRect(window, &r, FALSE);
        }
    }

    void blit(HDC dc, const RECT& r) {
        GdiFlush();
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memoryDc, r.left, r.top,
               SRCCOPY);
    }

    CPoint toUnits(LPARAM lParam) const {
        return {GET_X_LPARAM(lParam) / scale, GET_Y_LPARAM(lParam) / scale};
    }

    static int32_t mouseState(WPARAM wParam) {
        return stateFromWin32(uint32_t(GET_KEYSTATE_WPARAM(wParam)),
                              (GetKeyState(VK_MENU) & 0x8000) != 0);
    }

    static int32_t buttonOf(UINT message, WPARAM wParam) {
        switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
            return kLButton;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_RBUTTONUP:
            return kRButton;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_MBUTTONUP:
            return kMButton;
        default:
            return GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? kButton4 : kButton5;
        }
    }

    // To the host's window that had the keyboard before, else to the top-level window.
    void returnKeyboard() {
        HWND back = hostFocus && IsWindow(hostFocus) ? hostFocus : GetAncestor(window, GA_ROOT);
        hostFocus = nullptr;
        SetFocus(back != window ? back : nullptr);
    }

    void mouseDown(UINT message, WPARAM wParam, LPARAM lParam) {
        if (frame.isClosing())
            return;
        // Held buttons keep the mouse, so a drag goes on outside the window.
        const int32_t button = buttonOf(message, wParam);
        if (!heldButtons)
            SetCapture(window);
        heldButtons |= button;
        const bool doubleClick = message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK ||
                                 message == WM_MBUTTONDBLCLK || message == WM_XBUTTONDBLCLK;
        frame.platformOnMouseDown(toUnits(lParam),
                                  mouseState(wParam) | button | (doubleClick ? kDoubleClick : 0));
    }

    void mouseUp(UINT message, WPARAM wParam, LPARAM lParam) {
        const int32_t button = buttonOf(message, wParam);
        // The message lists the buttons still held; the released one is added.
        const int32_t state = mouseState(wParam) | button;
        heldButtons &= ~button;
        if (!heldButtons && GetCapture() == window)
            ReleaseCapture();
        if (!frame.isClosing())
            frame.platformOnMouseUp(toUnits(lParam), state);
    }

    static uint32_t keyModifiers() {
        uint32_t modifiers = 0;
        if (GetKeyState(VK_SHIFT) & 0x8000)
            modifiers |= kModifierShift;
        if (GetKeyState(VK_CONTROL) & 0x8000)
            modifiers |= kModifierCommand;
        if (GetKeyState(VK_MENU) & 0x8000)
            modifiers |= kModifierAlt;
        return modifiers;
    }

    // Keys without a character go to the frame from WM_KEYDOWN/UP; so do Ctrl+letter
    // shortcuts, whose WM_CHAR is a control code. Returns whether the frame took it.
    bool key(UINT message, WPARAM wParam) {
        if (frame.isClosing())
            return false;
        CKeyEvent event;
        event.modifiers = keyModifiers();
        event.virt = virtualKeyFromWin32(uint32_t(wParam));
        if (event.virt == VirtualKey::NoKey) {
            const bool ctrlOnly =
                (event.modifiers & kModifierCommand) && !(event.modifiers & kModifierAlt);
            if (!ctrlOnly || wParam < 'A' || wParam > 'Z')
                return false;
            event.character = char32_t(wParam - 'A' + 'a');
        }
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        return down ? frame.platformOnKeyDown(event) : frame.platformOnKeyUp(event);
    }

    bool character(char16_t unit) {
        const std::optional<char32_t> c = joiner.feed(unit);
        // Control codes came as keys already (Back, Tab, Return, Escape, Ctrl+letter).
        if (!c || *c < 0x20 || *c == 0x7F || frame.isClosing())
            return c.has_value();
        CKeyEvent event;
        event.character = *c;
        event.modifiers = keyModifiers() & kModifierShift;
        return frame.platformOnKeyDown(event);
    }

    CFrame& frame;
    EventLoopPtr loop;
    HWND window = nullptr;
    double scale = 1.0;
    int width = 0;
    int height = 0;
    std::unique_ptr<OffscreenSurface> surface;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    HDC memoryDc = nullptr;
    uint32_t* bits = nullptr;
    uint64_t paintTimerId = 0;
    int32_t heldButtons = 0;
    bool keyboardHeld = false;
    bool losingKeyboard = false;
    // The window that had the keyboard before the window took it.
    HWND hostFocus = nullptr;
    Utf16Joiner joiner;
};

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* platform = reinterpret_cast<Win32Frame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!platform)
        return DefWindowProcW(window, message, wParam, lParam);
    return platform->handle(message, wParam, lParam);
}

} // namespace

std::unique_ptr<IPlatformFrame> createPlatformFrame(CFrame& frame, void* parent, PlatformType,
                                                    EventLoopPtr loop) {
    // Timers come from the host's UI thread: without a loop or a parent there is no window.
    if (!loop || !parent)
        return nullptr;
    auto platform = std::make_unique<Win32Frame>(frame, std::move(loop));
    if (!platform->create(static_cast<HWND>(parent)))
        return nullptr;
    return platform;
}

} // namespace lumigui
