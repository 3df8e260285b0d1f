// The lumipane-play program of this build with --window, on an Xvfb server of the
// test's own: the editor's top-level window appears, lights the dots of the page
// the song sends, Space pauses the song, and the program ends when the window is
// closed or on Ctrl-C.

// gtest comes before the X headers, whose macros (None) clash with it.
#include <gtest/gtest.h>

#include "DisplayMessages.h"
#include "XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumipane::play {
namespace {

using lumipane::testsupport::XvfbServer;
using Clock = std::chrono::steady_clock;

// Generous for sanitizer builds; a passing run takes a fraction of these.
constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kExitTimeout = std::chrono::seconds(10);

// The bars at rest: the bottom row lit, the rest dark.
const Rows kQuietBars = [] {
    Rows rows(16, std::string(16, '.'));
    rows[15] = std::string(16, '#');
    return rows;
}();

// lumipane-play running as its own process, its standard error in a file.
class PlayProcess {
  public:
    // `display` empty runs it with no DISPLAY at all.
    PlayProcess(const std::vector<std::string>& args, const std::string& display,
                const std::filesystem::path& errPath)
        : errPath_(errPath) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "DISPLAY=", 8) != 0)
                env.emplace_back(*e);
        if (!display.empty())
            env.push_back("DISPLAY=" + display);
        std::vector<std::string> argv = {LUMIPANE_PLAY};
        argv.insert(argv.end(), args.begin(), args.end());
        auto pointers = [](std::vector<std::string>& strings) {
            std::vector<char*> p;
            for (std::string& s : strings)
                p.push_back(s.data());
            p.push_back(nullptr);
            return p;
        };
        std::vector<char*> argp = pointers(argv);
        std::vector<char*> envp = pointers(env);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&pid_, LUMIPANE_PLAY, &actions, nullptr, argp.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~PlayProcess() {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    PlayProcess(const PlayProcess&) = delete;
    PlayProcess& operator=(const PlayProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    bool running() {
        if (pid_ <= 0 || exited_)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_)
            return true;
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }

    // The exit status once the program has ended by itself, -1 if it did not in time.
    int waitForExit() {
        const auto deadline = Clock::now() + kExitTimeout;
        while (running() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return exited_ ? status_ : -1;
    }

    std::string err() const {
        std::ifstream in(errPath_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
    std::filesystem::path errPath_;
};

// Dot centres of the "Dot Matrix" layout in the 480 x 288 editor.
std::pair<int, int> dotCentre(int row, int column) {
    return {16 + column * 28 + 14, 32 + row * 15 + 7};
}

double luminance(unsigned long rgb) {
    return 0.299 * double(rgb >> 16 & 0xFF) + 0.587 * double(rgb >> 8 & 0xFF) +
           0.114 * double(rgb & 0xFF);
}

class PlayWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = new XvfbServer("800x600x24"); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        if (server->display().empty())
            GTEST_SKIP() << "Xvfb is not available";
        dir_ = std::filesystem::temp_directory_path() /
               ("lumipane-play-window-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
        host = XOpenDisplay(server->display().c_str());
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override {
        if (host)
            XCloseDisplay(host);
        std::filesystem::remove_all(dir_);
    }

    std::string write(const std::string& name, const std::string& text) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Plays `song` in a window; without one, the editor alone.
    std::unique_ptr<PlayProcess> start(const std::string& song) {
        std::vector<std::string> arguments = {"--plugin", LUMIPANE_BUNDLE_PATH, "--window"};
        if (!song.empty())
            arguments.push_back(song);
        return std::make_unique<PlayProcess>(arguments, server->display(), dir_ / "err.txt");
    }

    // The editor's own window inside the program's, 0 when there is none yet.
    Window editorIn(Window window) {
        Window root = 0, up = 0, found = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XSync(host, False);
        if (XQueryTree(host, window, &root, &up, &children, &count) && count > 0)
            found = children[0];
        if (children)
            XFree(children);
        return found;
    }

    // A left click at (x, y) of the editor's window.
    void click(Window editor, int x, int y) {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.display = host;
            event.xbutton.window = editor;
            event.xbutton.root = DefaultRootWindow(host);
            event.xbutton.x = x;
            event.xbutton.y = y;
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.same_screen = True;
            XSendEvent(host, editor, False,
                       type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }
        XFlush(host);
    }

    // The luminance of the window's pixel at (x, y), -1 when it cannot be read.
    double luminanceAt(Window window, int x, int y) {
        XImage* image = XGetImage(host, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return -1;
        const double value = luminance(XGetPixel(image, 0, 0));
        XDestroyImage(image);
        return value;
    }

    // The top-level window titled `title`, 0 when there is none.
    Window windowTitled(const std::string& title) {
        Window root = 0, up = 0, found = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XSync(host, False);
        if (XQueryTree(host, DefaultRootWindow(host), &root, &up, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                if (XFetchName(host, children[i], &name) && name) {
                    if (title == name)
                        found = children[i];
                    XFree(name);
                }
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    // Waits for the program's window, failing early if the program ends first.
    Window waitForWindow(PlayProcess& play, const std::string& title) {
        const auto deadline = Clock::now() + kStartTimeout;
        while (Clock::now() < deadline && play.running()) {
            if (const Window window = windowTitled(title))
                return window;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no window \"" << title << "\"; stderr: " << play.err();
        return 0;
    }

    // Whether every dot of the window's matrix is lit or dark as `rows` has it: lit
    // dots are much darker than the brightest dot centre, an unlit one in every
    // pattern used here.
    bool shows(Window window, const Rows& rows) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(host, window, &attributes) || attributes.width != 480 ||
            attributes.height != 288)
            return false;
        XImage* image = XGetImage(host, window, 0, 0, 480, 288, AllPlanes, ZPixmap);
        if (!image)
            return false;
        double centres[16][16];
        double unlit = 0;
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column) {
                const auto [x, y] = dotCentre(row, column);
                centres[row][column] = luminance(XGetPixel(image, x, y));
                unlit = std::max(unlit, centres[row][column]);
            }
        XDestroyImage(image);
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column)
                if ((centres[row][column] < 0.7 * unlit) !=
                    (rows[size_t(row)][size_t(column)] == '#'))
                    return false;
        return true;
    }

    bool waitUntilShown(PlayProcess& play, Window window, const Rows& rows) {
        const auto deadline = Clock::now() + kStartTimeout;
        while (Clock::now() < deadline && play.running()) {
            if (shows(window, rows))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void askToClose(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(host, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(host, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(host, window, False, NoEventMask, &event);
        XFlush(host);
    }

    void pressSpace(Window window) {
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = host;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(host);
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(host, XK_space);
        XSendEvent(host, window, False, KeyPressMask, &event);
        XFlush(host);
    }

    bool stillShowsAfter(PlayProcess& play, Window window, const Rows& rows,
                         std::chrono::milliseconds time) {
        const auto deadline = Clock::now() + time;
        while (Clock::now() < deadline && play.running()) {
            if (!shows(window, rows))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return play.running();
    }

    static inline XvfbServer* server = nullptr;
    Display* host = nullptr;
    std::filesystem::path dir_;
};

TEST_F(PlayWindow, TheDotPageLightsTheWindowAndClosingTheWindowEndsTheProgram) {
    const std::string song = write("page.txt", hexLine(rolandPage(kHeart)));
    const auto play = start(song);
    ASSERT_TRUE(play->started());
    const Window window = waitForWindow(*play, "LUMIPANE - page.txt");
    ASSERT_NE(window, 0u);
    // The page shows from 0.125 s for 3.36 s of the song.
    EXPECT_TRUE(waitUntilShown(*play, window, kHeart)) << play->err();

    askToClose(window);
    EXPECT_EQ(play->waitForExit(), 0) << play->err();
    EXPECT_EQ(play->err(), "");
    EXPECT_EQ(windowTitled("LUMIPANE - page.txt"), 0u);
}

TEST_F(PlayWindow, TheWindowFollowsTheSongClockAndStaysAfterItUntilCtrlC) {
    const std::string song = write("page.txt", hexLine(rolandPage(kHeart)));
    const auto play = start(song);
    ASSERT_TRUE(play->started());
    const Window window = waitForWindow(*play, "LUMIPANE - page.txt");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitUntilShown(*play, window, kHeart)) << play->err();
    const auto heartSeen = Clock::now();
    // The page times out and the bars come back: the song is over, the window stays.
    ASSERT_TRUE(waitUntilShown(*play, window, kQuietBars)) << play->err();
    // Not before the page's time has passed on the wall clock.
    EXPECT_GT(Clock::now() - heartSeen, std::chrono::milliseconds(2500));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(play->running()) << play->err();
    EXPECT_NE(windowTitled("LUMIPANE - page.txt"), 0u);

    kill(play->pid(), SIGINT);
    EXPECT_EQ(play->waitForExit(), 130) << play->err();
    EXPECT_EQ(play->err(), "");
}

TEST_F(PlayWindow, SpaceStopsTheSongClockAndStartsItAgain) {
    const std::string song = write("page.txt", hexLine(rolandPage(kHeart)));
    const auto play = start(song);
    ASSERT_TRUE(play->started());
    const Window window = waitForWindow(*play, "LUMIPANE - page.txt");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitUntilShown(*play, window, kHeart)) << play->err();
    // Paused, the page outlives its 3.36 s; going on, it times out.
    pressSpace(window);
    EXPECT_TRUE(stillShowsAfter(*play, window, kHeart, std::chrono::milliseconds(4500)));
    pressSpace(window);
    EXPECT_TRUE(waitUntilShown(*play, window, kQuietBars)) << play->err();

    askToClose(window);
    EXPECT_EQ(play->waitForExit(), 0) << play->err();
}

// Without a song the window is the editor alone, where pages are drawn without a DAW:
// a click on EDIT opens the dot editor and a click on a dot lights it.
TEST_F(PlayWindow, WithoutASongTheEditorAloneDrawsDots) {
    const auto play = start("");
    ASSERT_TRUE(play->started());
    const Window window = waitForWindow(*play, "LUMIPANE");
    ASSERT_NE(window, 0u);
    Window editor = 0;
    for (auto deadline = Clock::now() + kStartTimeout; !editor && Clock::now() < deadline;)
        editor = editorIn(window);
    ASSERT_NE(editor, 0u);
    click(editor, 400, 8); // EDIT, at the right of the strip above the display
    // The dot editor's top-left dot: its cell is 24 x 11 from the display's corner.
    const int x = 16 + 12, y = 32 + 5;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double unlit = luminanceAt(window, x, y);
    ASSERT_GT(unlit, 0.0);
    click(editor, x, y);
    bool lit = false;
    for (auto deadline = Clock::now() + kStartTimeout; !lit && Clock::now() < deadline;) {
        lit = luminanceAt(window, x, y) < 0.7 * unlit;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(lit) << play->err();

    askToClose(window);
    EXPECT_EQ(play->waitForExit(), 0) << play->err();
    EXPECT_EQ(play->err(), "");
}

TEST(PlayWithoutDisplay, SaysSoAndExitsWithOne) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("lumipane-play-no-display-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const std::string song = (dir / "page.txt").string();
    std::ofstream(song) << hexLine(rolandPage(kHeart));
    // No DISPLAY at all, and one naming a server that is not there.
    for (const std::string display : {"", ":4095"}) {
        PlayProcess play({"--plugin", LUMIPANE_BUNDLE_PATH, "--window", song}, display,
                         dir / "err.txt");
        ASSERT_TRUE(play.started());
        EXPECT_EQ(play.waitForExit(), 1) << display;
        EXPECT_EQ(play.err(), "lumipane-play: --window: no X display (is DISPLAY set?)\n")
            << display;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace lumipane::play
