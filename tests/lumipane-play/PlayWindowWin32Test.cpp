// lumipane-play.exe of this build with --window, as its own process: the editor's
// top-level window appears, lights the dots of the page the song sends (read back
// from the editor's child window with PrintWindow), Space pauses the song, and the
// program ends with 0 when the window is closed. Without a display it says so.
#include <gtest/gtest.h>

#include <windows.h>

#include "DisplayMessages.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace lumipane::play {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr DWORD kExitTimeoutMs = 15000;
constexpr wchar_t kWindowClass[] = L"LumipanePlayWindow";

const Rows kQuietBars = [] {
    Rows rows(16, std::string(16, '.'));
    rows[15] = std::string(16, '#');
    return rows;
}();

std::wstring wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::wstring quoted(const std::wstring& argument) {
    return L"\"" + argument + L"\"";
}

// lumipane-play.exe running as its own process, its standard error in a file.
class PlayProcess {
  public:
    PlayProcess(const std::vector<std::string>& args, const std::filesystem::path& errPath)
        : errPath_(errPath) {
        std::wstring command = quoted(wide(LUMIPANE_PLAY));
        for (const std::string& arg : args)
            command += L" " + quoted(wide(arg));
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE err = CreateFileW(errPath.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                 &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = err;
        startup.hStdOutput = err;
        startup.hStdInput = nullptr;
        started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process_) != 0;
        CloseHandle(err);
    }
    ~PlayProcess() {
        if (!started_)
            return;
        if (running()) {
            TerminateProcess(process_.hProcess, 99);
            WaitForSingleObject(process_.hProcess, 5000);
        }
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }

    bool started() const { return started_; }
    bool running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit status, or -1 when the program does not end in time.
    int waitForExit() {
        if (WaitForSingleObject(process_.hProcess, kExitTimeoutMs) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return int(code);
    }
    std::string err() const {
        std::ifstream in(errPath_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::filesystem::path errPath_;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

double luminance(uint32_t rgb) {
    return 0.299 * (rgb >> 16 & 0xFF) + 0.587 * (rgb >> 8 & 0xFF) + 0.114 * (rgb & 0xFF);
}

// Centre of a dot in the editor's "Dot Matrix" view.
std::pair<int, int> dotCentre(int row, int column) {
    return {16 + column * 28 + 14, 32 + row * 15 + 7};
}

// What the editor's child window shows on the screen, 0x00RRGGBB: copied from the
// screen at the window's place (the window is another process's, and so are the
// device contexts PrintWindow would draw into).
std::vector<uint32_t> printed(HWND window, int& width, int& height) {
    RECT r{};
    GetClientRect(window, &r);
    width = r.right;
    height = r.bottom;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::vector<uint32_t> pixels;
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
    if (bitmap && bits) {
        HGDIOBJ previous = SelectObject(dc, bitmap);
        if (BitBlt(dc, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY)) {
            GdiFlush();
            const auto* words = static_cast<const uint32_t*>(bits);
            pixels.assign(words, words + size_t(width) * size_t(height));
        }
        SelectObject(dc, previous);
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
    DeleteDC(dc);
    if (const char* folder = std::getenv("LUMIPANE_WINDOW_SNAPSHOTS")) {
        std::ofstream out(std::string(folder) + "\\play-window.ppm", std::ios::binary);
        out << "P6\n" << width << ' ' << height << "\n255\n";
        for (uint32_t p : pixels) {
            const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
            out.write(rgb, 3);
        }
    }
    return pixels;
}

// Whether every dot of the matrix is lit or dark as `rows` has it: lit dots are much
// darker than the brightest dot centre, an unlit one in every pattern used here.
bool shows(HWND editor, const Rows& rows) {
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = printed(editor, width, height);
    if (pixels.empty() || width != 480 || height != 288)
        return false;
    double centres[16][16];
    double unlit = 0;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column) {
            const auto [x, y] = dotCentre(row, column);
            centres[row][column] = luminance(pixels[size_t(y) * size_t(width) + size_t(x)]);
            unlit = std::max(unlit, centres[row][column]);
        }
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            if ((centres[row][column] < 0.7 * unlit) != (rows[size_t(row)][size_t(column)] == '#'))
                return false;
    return true;
}

class PlayWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // A folder name beyond ASCII: the path goes through as UTF-8.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 std::string("-") + std::to_string(std::random_device{}());
        dir_ = std::filesystem::temp_directory_path() /
               (u8"lumipane-play-window-Lieder-\u00fc-" + std::u8string(name.begin(), name.end()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string write(const std::string& name, const std::string& text) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return utf8(path);
    }

    std::unique_ptr<PlayProcess> start(const std::string& song) {
        return std::make_unique<PlayProcess>(
            std::vector<std::string>{"--plugin", LUMIPANE_BUNDLE_PATH, "--window", song},
            dir_ / "err.txt");
    }

    // The program's window titled `title`, failing early if the program ends first.
    HWND waitForWindow(PlayProcess& play, const wchar_t* title) {
        const auto deadline = Clock::now() + kStartTimeout;
        while (Clock::now() < deadline && play.running()) {
            if (HWND window = FindWindowW(kWindowClass, title))
                return window;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no window; stderr: " << play.err();
        return nullptr;
    }

    // The editor's child window in `window`, once the view is attached.
    HWND waitForEditor(PlayProcess& play, HWND window) {
        const auto deadline = Clock::now() + kStartTimeout;
        while (Clock::now() < deadline && play.running()) {
            if (HWND editor = GetWindow(window, GW_CHILD))
                return editor;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no editor in the window; stderr: " << play.err();
        return nullptr;
    }

    // True once the editor shows `rows`; false when it does not by `timeout`.
    bool waitUntilShown(PlayProcess& play, HWND editor, const Rows& rows,
                        std::chrono::milliseconds timeout = kStartTimeout) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline && play.running()) {
            if (shows(editor, rows))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::filesystem::path dir_;
};

TEST_F(PlayWindow, TheDotPageLightsTheWindowAndClosingTheWindowEndsTheProgram) {
    const std::string song = write("page.txt", hexLine(rolandPage(kHeart)));
    const auto play = start(song);
    ASSERT_TRUE(play->started());
    const HWND window = waitForWindow(*play, L"LUMIPANE - page.txt");
    ASSERT_NE(window, nullptr);
    // The client area is the editor's size, and the editor fills it.
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 480);
    EXPECT_EQ(client.bottom, 288);
    const HWND editor = waitForEditor(*play, window);
    ASSERT_NE(editor, nullptr);
    // The page shows from 0.125 s for 3.36 s of the song.
    EXPECT_TRUE(waitUntilShown(*play, editor, kHeart)) << play->err();

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(play->waitForExit(), 0) << play->err();
    EXPECT_EQ(play->err(), "");
    EXPECT_EQ(FindWindowW(kWindowClass, L"LUMIPANE - page.txt"), nullptr);
}

TEST_F(PlayWindow, SpaceStopsTheSongClockAndStartsItAgain) {
    const std::string song = write("page.txt", hexLine(rolandPage(kHeart)));
    const auto play = start(song);
    ASSERT_TRUE(play->started());
    const HWND window = waitForWindow(*play, L"LUMIPANE - page.txt");
    ASSERT_NE(window, nullptr);
    const HWND editor = waitForEditor(*play, window);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntilShown(*play, editor, kHeart)) << play->err();
    // Paused, the page outlives its 3.36 s; going on, it times out.
    PostMessageW(editor, WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_FALSE(waitUntilShown(*play, editor, kQuietBars, std::chrono::milliseconds(4500)));
    EXPECT_TRUE(shows(editor, kHeart));
    PostMessageW(editor, WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_TRUE(waitUntilShown(*play, editor, kQuietBars, std::chrono::seconds(8))) << play->err();

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(play->waitForExit(), 0) << play->err();
}

TEST(PlayWithoutDisplay, SaysSoAndExitsWithOne) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("lumipane-play-no-display-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const std::string song = utf8(dir / "page.txt");
    std::ofstream(dir / "page.txt", std::ios::binary) << hexLine(rolandPage(kHeart));
    PlayProcess play({"--plugin", LUMIPANE_BUNDLE_PATH, "--window", song}, dir / "err.txt");
    ASSERT_TRUE(play.started());
    EXPECT_EQ(play.waitForExit(), 1);
    // Standard error is a text stream: CR LF line ends.
    EXPECT_EQ(play.err(), "lumipane-play: --window: no display to open the window on\r\n");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

} // namespace
} // namespace lumipane::play
