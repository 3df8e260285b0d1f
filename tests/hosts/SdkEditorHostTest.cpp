// The built bundle in the VST 3 SDK's reference editor host, on an Xvfb of the test's own:
// the editor must appear, its screens switch under real pointer clicks (XTest), a dot
// click change the hex line, a file dialog open and be cancelled without harm, and the
// host end with status 0 when its window is closed. With --two-views the host opens a
// second view of the same instance and an edit in either shows in both.
//
// Exit status 77 (skipped) when the host or Xvfb is not there.
//
// Set LUMIPANE_HOST_PICTURES to a folder to get each step's picture of the editor as PNG.

#include "XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 480;
constexpr int kHeight = 288;
// Everything the host and the editor must do is done in well under this on a loaded
// machine; only a fault waits this long.
constexpr int kPatienceMs = 10000;

int failures = 0;
int checks = 0;

void check(bool ok, const std::string& what) {
    ++checks;
    if (!ok)
        ++failures;
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
}

// Polls `done` every few milliseconds until it holds or the patience runs out.
bool waitFor(const std::function<bool()>& done, int timeoutMs = kPatienceMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    return true;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB

    bool empty() const { return pixels.empty(); }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // Whether the two differ anywhere inside the rectangle.
    bool differsIn(const Picture& o, int left, int top, int right, int bottom) const {
        if (empty() || o.empty())
            return false;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (at(x, y) != o.at(x, y))
                    return true;
        return false;
    }
    bool differs(const Picture& o) const { return differsIn(o, 0, 0, width, height); }
};

void writePng(const Picture& p, const fs::path& file) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(size_t(p.width) * 3);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const uint32_t c = p.at(x, y);
                row[size_t(x) * 3] = png_byte(c >> 16);
                row[size_t(x) * 3 + 1] = png_byte(c >> 8);
                row[size_t(x) * 3 + 2] = png_byte(c);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

// The host as a child process.
class HostProcess {
  public:
    HostProcess(const std::string& host, const std::string& bundle, bool secondWindow,
                const std::string& display, const std::string& path) {
        pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("PATH", path.c_str(), 1);
            // The stand-in dialog program answers, never a file chooser portal of
            // the desktop the tests run on.
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            unsetenv("XDG_RUNTIME_DIR");
            std::vector<char*> argv{const_cast<char*>(host.c_str())};
            if (secondWindow)
                argv.push_back(const_cast<char*>("--secondWindow"));
            argv.push_back(const_cast<char*>(bundle.c_str()));
            argv.push_back(nullptr);
            execv(host.c_str(), argv.data());
            _exit(127);
        }
    }
    ~HostProcess() {
        if (running()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    bool running() {
        if (pid <= 0 || ended)
            return false;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            exitStatus = status;
            return false;
        }
        return true;
    }
    // "exit N" or "signal N", once ended.
    std::string how() const {
        if (!ended)
            return "still running";
        if (WIFEXITED(exitStatus))
            return "exit " + std::to_string(WEXITSTATUS(exitStatus));
        return "signal " + std::to_string(WTERMSIG(exitStatus));
    }
    bool exitedZero() const {
        return ended && WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0;
    }
    // Ended by exit() with any status, not by a signal (a crash, an abort).
    bool exited() const { return ended && WIFEXITED(exitStatus); }

  private:
    pid_t pid = -1;
    bool ended = false;
    int exitStatus = 0;
};

class Desktop {
  public:
    explicit Desktop(Display* d) : display(d) {
        xembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
        wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
        wmDelete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    }

    // The host's top-level windows titled "Editor".
    std::vector<Window> editorWindows() {
        std::vector<Window> found;
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XSync(display, False);
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count))
            return found;
        for (unsigned int i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                if (std::strcmp(name, "Editor") == 0)
                    found.push_back(children[i]);
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    // The plug-in's embedded window somewhere below `top`: the one that says it is an
    // XEmbed client, mapped.
    Window pluginWindow(Window top) {
        std::vector<Window> queue{top};
        while (!queue.empty()) {
            const Window w = queue.back();
            queue.pop_back();
            if (w != top && hasXEmbedInfo(w) && isViewable(w))
                return w;
            Window root = 0, up = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, w, &root, &up, &children, &count)) {
                for (unsigned int i = 0; i < count; ++i)
                    queue.push_back(children[i]);
                if (children)
                    XFree(children);
            }
        }
        return 0;
    }

    Picture grab(Window w) {
        Picture p;
        XImage* image = XGetImage(display, w, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (!image)
            return p;
        p.width = kWidth;
        p.height = kHeight;
        p.pixels.resize(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                p.pixels[size_t(y) * kWidth + size_t(x)] =
                    uint32_t(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return p;
    }

    // A real click: the pointer moves there and the button goes down and up.
    void click(Window w, int x, int y) {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }

    void askToClose(Window top) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = top;
        e.xclient.message_type = wmProtocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(wmDelete);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, top, False, NoEventMask, &e);
        XSync(display, False);
    }

  private:
    bool hasXEmbedInfo(Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool has = XGetWindowProperty(display, w, xembedInfo, 0, 2, False, AnyPropertyType,
                                            &type, &format, &count, &after, &data) == Success &&
                         type != 0 && count == 2;
        if (data)
            XFree(data);
        return has;
    }
    bool isViewable(Window w) {
        XWindowAttributes a{};
        return XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable &&
               a.width == kWidth && a.height == kHeight;
    }

    Display* display;
    Atom xembedInfo;
    Atom wmProtocols;
    Atom wmDelete;
};

// Editor coordinates (the window's pixels at scale 1).
constexpr int kNavY = 8;
constexpr int kMainX = 80, kMenuX = 240, kEditX = 400;
constexpr int kExportX = 450, kExportY = 194;
// The dot editor's grid starts at (16, 32); dots are 24 by 11.
int dotX(int column) {
    return 16 + 24 * column + 12;
}
int dotY(int row) {
    return 32 + 11 * row + 5;
}
// The hex line of the dot editor.
constexpr int kHexLeft = 20, kHexTop = 215, kHexRight = 457, kHexBottom = 267;
// The dot editor's page indicator ("PAGE 1" .. "PAGE 10").
constexpr int kPageLeft = 403, kPageTop = 32, kPageRight = 465, kPageBottom = 49;

struct Run {
    Display* display;
    Desktop& screen;
    HostProcess& host;
    fs::path pictures;
    int shot = 0;

    void save(const Picture& p, const std::string& name) {
        if (!pictures.empty() && !p.empty())
            writePng(p, pictures / (std::to_string(++shot) + "-" + name + ".png"));
    }

    // Clicks and waits for the picture to change inside the rectangle; returns the new one.
    Picture clickAndWatch(Window w, int x, int y, const std::string& what, int left = 0,
                          int top = 0, int right = kWidth, int bottom = kHeight) {
        const Picture before = screen.grab(w);
        screen.click(w, x, y);
        Picture after;
        const bool changed = waitFor([&] {
            if (!host.running())
                return true;
            after = screen.grab(w);
            return after.differsIn(before, left, top, right, bottom);
        });
        const bool alive = host.running();
        check(changed && alive, what + " (host " + host.how() + ")");
        save(after, what.substr(0, what.find(' ')));
        return after;
    }

    // Waits until the host shows `count` editor windows with their plug-in windows painted.
    std::vector<Window> waitForEditors(size_t count) {
        std::vector<Window> views;
        const bool shown = waitFor([&] {
            if (!host.running())
                return true;
            views.clear();
            for (Window top : screen.editorWindows())
                if (Window w = screen.pluginWindow(top))
                    views.push_back(w);
            if (views.size() < count)
                return false;
            // Painted: the backlight, not the black of an empty window.
            for (Window w : views) {
                const Picture p = screen.grab(w);
                if (p.empty() || p.at(6, 280) == 0)
                    return false;
            }
            return true;
        });
        const bool alive = host.running();
        check(shown && alive && views.size() >= count, "the editor appears in " +
                                                           std::to_string(count) +
                                                           " window(s) (host " + host.how() + ")");
        return views;
    }

    void closeAll() {
        for (Window top : screen.editorWindows())
            screen.askToClose(top);
        const bool ended = waitFor([&] { return !host.running(); });
        check(ended && host.exitedZero(),
              "closing the window ends the host with 0 (" + host.how() + ")");
    }
};

// A stand-in for zenity that notes it was asked and answers "cancelled" (status 1).
fs::path makeCancellingDialog(const fs::path& folder) {
    const fs::path program = folder / "zenity";
    std::ofstream(program) << "#!/bin/sh\n"
                              "echo \"$@\" > \""
                           << (folder / "asked").string()
                           << "\"\n"
                              "sleep 0.2\n"
                              ": > \""
                           << (folder / "answered").string()
                           << "\"\n"
                              "exit 1\n";
    fs::permissions(program, fs::perms::owner_all);
    return folder / "asked";
}

void oneView(Run& run, const fs::path& dialogAsked) {
    std::vector<Window> views = run.waitForEditors(1);
    if (views.empty() || !run.host.running())
        return;
    const Window view = views[0];
    run.save(run.screen.grab(view), "opened");

    const Picture main = run.clickAndWatch(view, kMainX, kNavY, "MAIN switches the screen");
    const Picture menu = run.clickAndWatch(view, kMenuX, kNavY, "MENU switches the screen");
    const Picture edit = run.clickAndWatch(view, kEditX, kNavY, "EDIT switches the screen");
    check(main.differs(menu) && menu.differs(edit) && main.differs(edit),
          "the three screens look different");

    run.clickAndWatch(view, dotX(0), dotY(0), "a dot click changes the hex line", kHexLeft, kHexTop,
                      kHexRight, kHexBottom);
    run.clickAndWatch(view, dotX(15), dotY(15), "another dot click changes the hex line", kHexLeft,
                      kHexTop, kHexRight, kHexBottom);

    run.screen.click(view, kExportX, kExportY);
    const bool asked = waitFor([&] { return fs::exists(dialogAsked) || !run.host.running(); });
    const bool opened = asked && run.host.running();
    check(opened, "export opens a file dialog (host " + run.host.how() + ")");
    if (!opened)
        return;
    // The dialog answers "cancelled" a moment later; the editor must still work after it.
    const fs::path answered = dialogAsked.parent_path() / "answered";
    waitFor([&] { return fs::exists(answered) || !run.host.running(); });
    run.clickAndWatch(view, kMainX, kNavY, "MAIN still switches after the cancelled dialog");
    if (!run.host.running())
        return;

    // With no dialog program at all, export ends at once with no file, just as harmless.
    fs::remove(dialogAsked.parent_path() / "zenity");
    run.clickAndWatch(view, kEditX, kNavY, "EDIT switches back to the dot editor");
    run.screen.click(view, kExportX, kExportY);
    run.clickAndWatch(view, kMainX, kNavY, "MAIN still switches after export without a dialog");
    if (!run.host.running())
        return;
    run.closeAll();
}

void twoViews(Run& run) {
    // Without a window manager both windows open at the same place: side by side, each
    // is seen whole and takes its own clicks.
    waitFor([&] { return run.screen.editorWindows().size() >= 2 || !run.host.running(); });
    const std::vector<Window> tops = run.screen.editorWindows();
    for (size_t i = 0; i < tops.size(); ++i)
        XMoveWindow(run.display, tops[i], int(i) * (kWidth + 20), 0);
    XSync(run.display, False);
    std::vector<Window> views = run.waitForEditors(2);
    if (views.size() < 2 || !run.host.running())
        return;
    // Each view keeps its own screen: EDIT in view 2, still on the main screen, opens the
    // dot editor there on the page view 1 shows, and view 1 stays on that page.
    const Picture firstPage =
        run.clickAndWatch(views[0], kEditX, kNavY, "EDIT switches the screen of view 1");
    const Picture secondOpened =
        run.clickAndWatch(views[1], kEditX, kNavY, "EDIT switches the screen of view 2");
    check(!secondOpened.differsIn(firstPage, kPageLeft, kPageTop, kPageRight, kPageBottom),
          "EDIT in view 2 opens the page view 1 shows");
    // An edit in either view reaches the other one's hex line.
    for (size_t from = 0; from < 2; ++from) {
        const Window here = views[from];
        const Window there = views[1 - from];
        const Picture otherBefore = run.screen.grab(there);
        run.clickAndWatch(here, dotX(int(3 + from)), dotY(int(4 + from)),
                          "a dot click in view " + std::to_string(from + 1) +
                              " changes its hex line",
                          kHexLeft, kHexTop, kHexRight, kHexBottom);
        Picture otherAfter;
        const bool followed = waitFor([&] {
            otherAfter = run.screen.grab(there);
            return otherAfter.differsIn(otherBefore, kHexLeft, kHexTop, kHexRight, kHexBottom);
        });
        check(followed,
              "the other view's hex line follows the edit in view " + std::to_string(from + 1));
        run.save(otherAfter, "other-view");
    }
    // By now view 1 has redrawn after everything view 2 asked for.
    check(!run.screen.grab(views[0]).differsIn(firstPage, kPageLeft, kPageTop, kPageRight,
                                               kPageBottom),
          "view 1 still shows its page after EDIT in view 2");
    run.closeAll();
}

// The X server goes away under an open editor that has switched screens: the host ends
// (Xlib ends a program whose display is lost), and ends by exit, not by a crash in what
// the editor leaves behind.
void displayDies(Run& run, lumipane::testsupport::XvfbServer& server) {
    std::vector<Window> views = run.waitForEditors(1);
    if (views.empty() || !run.host.running())
        return;
    run.clickAndWatch(views[0], kMenuX, kNavY, "MENU switches the screen");
    run.clickAndWatch(views[0], kEditX, kNavY, "EDIT switches the screen");
    if (!run.host.running())
        return;
    XCloseDisplay(run.display);
    run.display = nullptr;
    server.stop();
    const bool ended = waitFor([&] { return !run.host.running(); });
    check(ended && run.host.exited(),
          "the host ends without a crash when the X server goes away (" + run.host.how() + ")");
}

// Windows of a host that crashed vanish under the test's feet: a failed check, not an
// abort.
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SDK-EDITORHOST BUNDLE [--two-views|--display-dies]\n",
                     argv[0]);
        return 2;
    }
    const std::string hostPath = argv[1];
    const std::string bundle = argv[2];
    const bool two = argc > 3 && std::strcmp(argv[3], "--two-views") == 0;
    const bool dies = argc > 3 && std::strcmp(argv[3], "--display-dies") == 0;
    if (access(hostPath.c_str(), X_OK) != 0) {
        std::printf("skipped: no SDK editor host at %s\n", hostPath.c_str());
        return 77;
    }
    lumipane::testsupport::XvfbServer server("1024x768x24");
    if (server.display().empty()) {
        std::printf("skipped: Xvfb is not available\n");
        return 77;
    }
    // Held open for the whole run: the host only looks the _XEMBED_INFO atom up, so it
    // must exist before the host starts (and the server must not reset).
    Display* display = XOpenDisplay(server.display().c_str());
    if (!display) {
        std::printf("FAILED: cannot open %s\n", server.display().c_str());
        return 1;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        std::printf("skipped: the X server has no XTest\n");
        return 77;
    }
    XSetErrorHandler(ignoreXErrors);
    XInternAtom(display, "_XEMBED_INFO", False);
    XSync(display, False);

    char folderTemplate[] = "/tmp/lumipane-sdkhost-XXXXXX";
    const char* made = mkdtemp(folderTemplate);
    if (!made) {
        std::printf("FAILED: no temporary folder\n");
        return 1;
    }
    const fs::path folder = made;
    const fs::path dialogAsked = makeCancellingDialog(folder);
    const char* path = std::getenv("PATH");
    const std::string searchPath = folder.string() + ":" + (path ? path : "/usr/bin:/bin");

    fs::path pictures;
    if (const char* p = std::getenv("LUMIPANE_HOST_PICTURES"); p && *p) {
        pictures = p;
        fs::create_directories(pictures);
    }
    {
        HostProcess host(hostPath, bundle, two, server.display(), searchPath);
        Desktop screen(display);
        Run run{display, screen, host, pictures};
        if (two)
            twoViews(run);
        else if (dies)
            displayDies(run, server);
        else
            oneView(run, dialogAsked);
        display = run.display;
    }
    if (display)
        XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::printf("%d passed, %d failed\n", checks - failures, failures);
    return failures ? 1 : 0;
}
