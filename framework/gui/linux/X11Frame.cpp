#include "X11Frame.h"

#include "CairoDrawContext.h"
#include "Frame.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace lumigui {

int32_t buttonFromX11(unsigned int button) {
    switch (button) {
    case 1:
        return kLButton;
    case 2:
        return kMButton;
    case 3:
        return kRButton;
    case 8:
        return kButton4;
    case 9:
        return kButton5;
    default:
        return 0; // 4 to 7 turn the wheel
    }
}

int32_t stateFromX11(unsigned int state) {
    int32_t result = 0;
    if (state & Button1Mask)
        result |= kLButton;
    if (state & Button2Mask)
        result |= kMButton;
    if (state & Button3Mask)
        result |= kRButton;
    if (state & ShiftMask)
        result |= kShift;
    if (state & ControlMask)
        result |= kControl;
    if (state & Mod1Mask)
        result |= kAlt;
    if (state & Mod4Mask)
        result |= kSuper;
    return result;
}

namespace {

// Xlib's default error handler ends the whole process, the host's included. Calls that
// can fail on a window we do not own run inside a trap that counts errors instead.
class X11ErrorTrap {
  public:
    explicit X11ErrorTrap(Display* d) : display(d) {
        XSync(display, False);
        errors() = 0;
        previous = XSetErrorHandler(&count);
    }
    ~X11ErrorTrap() {
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    bool failed() {
        XSync(display, False);
        return errors() != 0;
    }

  private:
    static int& errors() {
        static int n = 0;
        return n;
    }
    static int count(Display*, XErrorEvent*) {
        ++errors();
        return 0;
    }
    Display* display;
    XErrorHandler previous;
};

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            StructureNotifyMask | FocusChangeMask;
constexpr long kKeyMask = KeyPressMask | KeyReleaseMask;

constexpr long kXEmbedVersion = 0;
constexpr long kXEmbedMapped = 1 << 0;

// Two presses closer than this (and a few pixels apart at most) make a double click.
constexpr Time kDoubleClickMs = 400;
// How often pending areas are flushed to the window between idle calls (about 60 Hz).
constexpr uint32_t kPaintPeriodMs = 16;

VirtualKey virtualKeyFromKeysym(KeySym sym) {
    switch (sym) {
    case XK_BackSpace:
        return VirtualKey::Back;
    case XK_Tab:
        return VirtualKey::Tab;
    case XK_Return:
        return VirtualKey::Return;
    case XK_KP_Enter:
        return VirtualKey::Enter;
    case XK_Escape:
        return VirtualKey::Escape;
    case XK_Home:
    case XK_KP_Home:
        return VirtualKey::Home;
    case XK_End:
    case XK_KP_End:
        return VirtualKey::End;
    case XK_Left:
    case XK_KP_Left:
        return VirtualKey::Left;
    case XK_Right:
    case XK_KP_Right:
        return VirtualKey::Right;
    case XK_Up:
    case XK_KP_Up:
        return VirtualKey::Up;
    case XK_Down:
    case XK_KP_Down:
        return VirtualKey::Down;
    case XK_Page_Up:
        return VirtualKey::PageUp;
    case XK_Page_Down:
        return VirtualKey::PageDown;
    case XK_Delete:
    case XK_KP_Delete:
        return VirtualKey::Delete;
    default:
        return VirtualKey::NoKey;
    }
}

char32_t characterFromKeysym(KeySym sym) {
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF))
        return static_cast<char32_t>(sym);
    if ((sym & 0xFF000000) == 0x01000000)
        return static_cast<char32_t>(sym & 0x00FFFFFF);
    return 0;
}

class X11Frame : public IPlatformFrame {
  public:
    X11Frame(CFrame& f, Display* d, Window w, Window p, EventLoopPtr l)
        : frame(f), display(d), window(w), parent(p), loop(std::move(l)) {
        createBuffers();
        watchId = loop->addReadWatch(ConnectionNumber(display), [this] { processEvents(); });
        paintTimerId = loop->addTimer(kPaintPeriodMs, [this] {
            processEvents();
            present();
        });
    }

    ~X11Frame() override {
        loop->removeReadWatch(watchId);
        loop->removeTimer(paintTimerId);
        if (keyboardHeld)
            giveKeyboardBack();
        releaseBuffers();
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    bool ok() const { return watchId != 0 && paintTimerId != 0; }

    void areasInvalidated() override {}
    void idleDone() override { present(); }

    void scaleFactorChanged() override {
        releaseBuffers();
        createBuffers();
        const CRect pixels = frame.getPixelSize();
        {
            X11ErrorTrap trap(display);
            XResizeWindow(display, window, static_cast<unsigned>(pixels.getWidth()),
                          static_cast<unsigned>(pixels.getHeight()));
        }
        XFlush(display);
    }

    // The keyboard is the host's (its shortcuts, its transport) except while a view of
    // ours wants the keys.
    void keyboardWanted(bool wanted) override {
        keyboardHeld = wanted;
        // Key events go to the innermost window under the pointer that asks for them: the
        // window asks only while it wants keys, so the others reach the host's window.
        XSelectInput(display, window, kEventMask | (wanted ? kKeyMask : 0));
        if (!wanted) {
            giveKeyboardBack();
            return;
        }
        X11ErrorTrap trap(display);
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        if (focused != window)
            previousFocus = focused;
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }

  private:
    // Back to the window that had the keyboard before, or else the host's window:
    // never left with the pointer root, which would hand keys to whatever is under the
    // mouse, that is this window.
    void giveKeyboardBack() {
        X11ErrorTrap trap(display);
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        if (focused != window)
            return; // the host or the user moved it already
        const Window target = previousFocus > PointerRoot ? previousFocus : parent;
        XSetInputFocus(display, target, RevertToParent, CurrentTime);
        if (trap.failed() && target != parent)
            XSetInputFocus(display, parent, RevertToParent, CurrentTime);
        previousFocus = 0;
    }

    // The back buffer at the frame's pixel size, and the way its pixels reach the window.
    void createBuffers() {
        scale = frame.getScaleFactor();
        const CRect pixels = frame.getPixelSize();
        const int width = static_cast<int>(pixels.getWidth());
        const int height = static_cast<int>(pixels.getHeight());
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        const Visual* visual = attributes.visual;
        // The usual 24-bit true-colour visual takes the back buffer's pixels as they are;
        // any other goes through Cairo's X surface.
        const bool plainPixels = attributes.depth == 24 && visual->red_mask == 0xFF0000 &&
                                 visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
        if (plainPixels && createSharedBuffer(attributes.visual, width, height)) {
            gc = XCreateGC(display, window, 0, nullptr);
            return;
        }
        backBuffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        if (plainPixels) {
            image = XCreateImage(display, attributes.visual, 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(cairo_image_surface_get_data(backBuffer)),
                                 width, height, 32, cairo_image_surface_get_stride(backBuffer));
            // The pixels are 32-bit words in this machine's byte order; Xlib converts.
            if (image)
                image->byte_order =
                    (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) ? LSBFirst : MSBFirst;
            gc = XCreateGC(display, window, 0, nullptr);
        }
        if (!image)
            windowSurface =
                cairo_xlib_surface_create(display, window, attributes.visual, width, height);
    }

    // The back buffer in memory shared with the X server, which then reads the pixels
    // itself instead of taking them through the connection (several megabytes a second
    // at scale 2). False where the server offers no shared memory (a remote display).
    bool createSharedBuffer(Visual* visual, int width, int height) {
        if (!XShmQueryExtension(display))
            return false;
        XImage* shared =
            XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &shm,
                            static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!shared)
            return false;
        const int stride = shared->bytes_per_line;
        if (shared->bits_per_pixel != 32 ||
            stride != cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width)) {
            XDestroyImage(shared);
            return false;
        }
        shm.shmid = shmget(IPC_PRIVATE, size_t(stride) * size_t(height), IPC_CREAT | 0600);
        if (shm.shmid < 0) {
            XDestroyImage(shared);
            return false;
        }
        shm.shmaddr = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = True;
        bool attached = false;
        if (shm.shmaddr != reinterpret_cast<char*>(-1)) {
            X11ErrorTrap trap(display);
            attached = XShmAttach(display, &shm) && !trap.failed();
        }
        // Gone once both sides let go of it, even if this process ends abruptly.
        shmctl(shm.shmid, IPC_RMID, nullptr);
        if (!attached) {
            if (shm.shmaddr != reinterpret_cast<char*>(-1))
                shmdt(shm.shmaddr);
            shm = {};
            XDestroyImage(shared);
            return false;
        }
        shared->data = shm.shmaddr;
        shared->byte_order = (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) ? LSBFirst : MSBFirst;
        image = shared;
        backBuffer =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(shm.shmaddr),
                                                CAIRO_FORMAT_RGB24, width, height, stride);
        shmCompletion = XShmGetEventBase(display) + ShmCompletion;
        return true;
    }

    void releaseBuffers() {
        if (shm.shmaddr) {
            // The server may still be reading the pixels.
            XShmDetach(display, &shm);
            XSync(display, False);
            shmBusy = false;
        }
        cairo_surface_destroy(backBuffer);
        if (image) {
            image->data = nullptr; // the pixels belong to the back buffer or the segment
            XDestroyImage(image);
            XFreeGC(display, gc);
        }
        if (shm.shmaddr) {
            shmdt(shm.shmaddr);
            shm = {};
        }
        if (windowSurface) {
            // Cairo keeps per-display state until its device is finished; the display
            // connection is ours alone, so both end here.
            cairo_device_t* device =
                cairo_device_reference(cairo_surface_get_device(windowSurface));
            cairo_surface_destroy(windowSurface);
            cairo_device_finish(device);
            cairo_device_destroy(device);
        }
        image = nullptr;
        gc = nullptr;
        windowSurface = nullptr;
        backBuffer = nullptr;
    }

    // Whether the server has taken the last pictures out of the shared buffer, so that the
    // next may be drawn into it. Waits for it when `wait`.
    bool sharedBufferFree(bool wait) {
        if (!shmBusy)
            return true;
        XEvent done;
        if (XCheckTypedWindowEvent(display, window, shmCompletion, &done)) {
            shmBusy = false;
            return true;
        }
        if (!wait)
            return false;
        XSync(display, False); // the server has handled every request, ours included
        while (XCheckTypedWindowEvent(display, window, shmCompletion, &done)) {
        }
        shmBusy = false;
        return true;
    }

    // Mouse positions arrive in window pixels; the frame takes view units.
    CPoint toUnits(int x, int y) const { return {x / scale, y / scale}; }

    void present() {
        if (!frame.hasPendingAreas())
            return;
        // Never drawn over while the server still reads it; the wait is rare, at 60 Hz the
        // server is long done.
        if (shm.shmaddr)
            sharedBufferFree(true);
        cairo_t* cr = cairo_create(backBuffer);
        CairoDrawContext context(cr, scale);
        std::vector<CRect> areas = frame.paintPendingAreas(context);
        for (CRect& area : areas)
            area = scaledToPixels(area, scale);
        cairo_destroy(cr);
        cairo_surface_flush(backBuffer);
        // Only finished pictures reach the window: no flicker.
        if (shm.shmaddr) {
            for (size_t i = 0; i < areas.size(); ++i) {
                const CRect& r = areas[i];
                // The last one asks to be told when the server is done with the pixels.
                const bool last = i + 1 == areas.size();
                XShmPutImage(display, window, gc, image, int(r.left), int(r.top), int(r.left),
                             int(r.top), unsigned(r.getWidth()), unsigned(r.getHeight()),
                             last ? True : False);
                shmBusy = shmBusy || last;
            }
        } else if (image) {
            for (const CRect& r : areas)
                XPutImage(display, window, gc, image, int(r.left), int(r.top), int(r.left),
                          int(r.top), unsigned(r.getWidth()), unsigned(r.getHeight()));
        } else {
            cairo_t* out = cairo_create(windowSurface);
            cairo_set_source_surface(out, backBuffer, 0, 0);
            for (const CRect& r : areas)
                cairo_rectangle(out, r.left, r.top, r.getWidth(), r.getHeight());
            cairo_fill(out);
            cairo_destroy(out);
            cairo_surface_flush(windowSurface);
        }
        XFlush(display);
    }

    void processEvents() {
        // The frame may be closed by an event's handler; the platform goes with it.
        SharedPointer<CView> keepFrame(&frame);
        while (!frame.isClosing() && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
    }

    void handle(XEvent& event) {
        if (shm.shmaddr && event.type == shmCompletion) {
            shmBusy = false;
            return;
        }
        switch (event.type) {
        case Expose:
            frame.invalidRect(pixelsToUnits(CRect(event.xexpose.x, event.xexpose.y,
                                                  event.xexpose.x + event.xexpose.width,
                                                  event.xexpose.y + event.xexpose.height),
                                            scale));
            if (event.xexpose.count == 0)
                present();
            break;
        case ButtonPress: {
            const int32_t button = buttonFromX11(event.xbutton.button);
            if (!button)
                break;
            const bool doubleClick =
                button == lastButton && event.xbutton.time - lastPressTime < kDoubleClickMs &&
                std::abs(event.xbutton.x - lastX) < 4 && std::abs(event.xbutton.y - lastY) < 4;
            lastButton = button;
            lastPressTime = event.xbutton.time;
            lastX = event.xbutton.x;
            lastY = event.xbutton.y;
            // X lists only the buttons held before this press; the new one is added.
            heldSideButtons |= button & (kButton4 | kButton5);
            const int32_t state = stateFromX11(event.xbutton.state) | heldSideButtons | button |
                                  (doubleClick ? kDoubleClick : 0);
            frame.platformOnMouseDown(toUnits(event.xbutton.x, event.xbutton.y), state);
            break;
        }
        case ButtonRelease: {
            const int32_t button = buttonFromX11(event.xbutton.button);
            if (!button)
                break;
            const int32_t state = stateFromX11(event.xbutton.state) | heldSideButtons | button;
            heldSideButtons &= ~button;
            frame.platformOnMouseUp(toUnits(event.xbutton.x, event.xbutton.y), state);
            break;
        }
        case MotionNotify:
            frame.platformOnMouseMoved(toUnits(event.xmotion.x, event.xmotion.y),
                                       stateFromX11(event.xmotion.state) | heldSideButtons);
            break;
        case KeyPress:
        case KeyRelease: {
            char text[16];
            KeySym sym = NoSymbol;
            XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
            CKeyEvent key;
            key.virt = virtualKeyFromKeysym(sym);
            key.character = key.virt == VirtualKey::NoKey ? characterFromKeysym(sym) : 0;
            if (event.xkey.state & ShiftMask)
                key.modifiers |= kModifierShift;
            if (event.xkey.state & ControlMask)
                key.modifiers |= kModifierCommand;
            if (event.xkey.state & Mod1Mask)
                key.modifiers |= kModifierAlt;
            if (key.virt == VirtualKey::NoKey && key.character == 0)
                break;
            if (event.type == KeyPress)
                frame.platformOnKeyDown(key);
            else
                frame.platformOnKeyUp(key);
            break;
        }
        default:
            break;
        }
    }

    CFrame& frame;
    Display* display;
    Window window;
    Window parent;
    Window previousFocus = 0;
    bool keyboardHeld = false;
    EventLoopPtr loop;
    double scale = 1.0;
    cairo_surface_t* backBuffer = nullptr;
    cairo_surface_t* windowSurface = nullptr;
    XImage* image = nullptr;
    GC gc = nullptr;
    XShmSegmentInfo shm{};
    int shmCompletion = -1;
    bool shmBusy = false; // the server has not yet read the last pictures
    uint64_t watchId = 0;
    uint64_t paintTimerId = 0;
    int32_t heldSideButtons = 0;
    int32_t lastButton = 0;
    Time lastPressTime = 0;
    int lastX = 0;
    int lastY = 0;
};

} // namespace

std::unique_ptr<IPlatformFrame> createPlatformFrame(CFrame& frame, void* parent, PlatformType,
                                                    EventLoopPtr loop) {
    // Events and timers come only from the host's loop: without one there is no window.
    if (!loop || !parent)
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    const Window parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
    const CRect pixels = frame.getPixelSize();
    XSetWindowAttributes attributes{};
    attributes.event_mask = kEventMask;
    attributes.background_pixmap = None; // no flash of a background before the first paint
    Window window = 0;
    {
        X11ErrorTrap trap(display);
        window =
            XCreateWindow(display, parentWindow, 0, 0, static_cast<unsigned>(pixels.getWidth()),
                          static_cast<unsigned>(pixels.getHeight()), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWEventMask | CWBackPixmap, &attributes);
        if (window) {
            // An XEmbed client: hosts read _XEMBED_INFO as soon as the window is mapped, and
            // some give up on a window without it. Protocol version 0; XEMBED_MAPPED set,
            // since embedders that follow the protocol keep a client without it unmapped.
            const Atom xembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
            const long info[2] = {kXEmbedVersion, kXEmbedMapped};
            XChangeProperty(display, window, xembedInfo, xembedInfo, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(info), 2);
            XMapWindow(display, window);
        }
        if (trap.failed() && window) {
            XDestroyWindow(display, window);
            window = 0;
        }
    }
    if (!window) {
        XCloseDisplay(display);
        return nullptr;
    }
    XFlush(display);
    auto platform =
        std::make_unique<X11Frame>(frame, display, window, parentWindow, std::move(loop));
    if (!platform->ok())
        return nullptr;
    return platform;
}

} // namespace lumigui
