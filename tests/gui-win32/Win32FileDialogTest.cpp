// The shell's file dialogs, driven from a second thread the way a user would: the
// dialog is found by its title, cancelled, or given a file name and confirmed. Needs a
// display (under wine, an X server).
#include <gtest/gtest.h>

#include <windows.h>

#include "FileSelector.h"
#include "Win32EventLoop.h"
#include "Win32FileDialog.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace lumigui {
namespace {

namespace fs = std::filesystem;

std::wstring currentFolder() {
    // If the path does not fit, GetCurrentDirectoryW leaves the zeroed buffer untouched and the
    // result is an empty string.
    wchar_t buffer[MAX_PATH * 4] = {};
    GetCurrentDirectoryW(DWORD(std::size(buffer)), buffer);
    return buffer;
}

std::wstring textOf(HWND window) {
    wchar_t buffer[512] = {};
    // Titles longer than 511 characters come back truncated.
    GetWindowTextW(window, buffer, int(std::size(buffer)));
    return buffer;
}

// This process's visible top-level window titled `title`, or null.
HWND findDialog(const std::wstring& title) {
    // EnumWindows takes a plain function pointer, so the lambda cannot capture; the title goes in
    // and the match comes out through this struct, passed as the LPARAM.
    struct Search {
        std::wstring title;
        HWND found = nullptr;
    } search{title};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            // Limiting the match to this process keeps other programs' windows with the same title
            // from matching, and hidden windows are skipped.
            if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
                textOf(window) == s->title) {
                s->found = window;
                // Returning FALSE stops the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The dialog's file name field: its first visible edit control.
HWND findNameField(HWND dialog) {
    struct Search {
        HWND found = nullptr;
    } search;
    EnumChildWindows(
        dialog,
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t kind[32] = {};
            GetClassNameW(window, kind, int(std::size(kind)));
            // The class name is compared case-insensitively, and EnumChildWindows also walks
            // nested children, so an edit inside a combo box is found too.
            if (lstrcmpiW(kind, L"Edit") == 0 && IsWindowVisible(window)) {
                reinterpret_cast<Search*>(data)->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits on its own thread for the dialog titled `title`, then acts on it.
class DialogWatcher {
  public:
    // The thread starts in the initializer list, which works because `stop` and `seen` are
    // declared before `thread` and so exist before the lambda reads them.
    DialogWatcher(std::wstring title, std::function<void(HWND)> act)
        : thread([this, title = std::move(title), act = std::move(act)] {
              // 300 attempts with a 50 ms sleep give the dialog about 15 seconds to appear, unless
              // `stop` is set first.
              for (int attempt = 0; attempt < 300 && !stop; ++attempt) {
                  if (HWND dialog = findDialog(title)) {
                      // Let it finish laying itself out before typing into it.
                      Sleep(300);
                      // `seen` is set only after `act` returns, so sawDialog reports true only
                      // when the action has run.
                      act(dialog);
                      seen = true;
                      return;
                  }
                  Sleep(50);
              }
          }) {}
    // Joining here keeps the thread from outliving `this` and the references captured by `act`.
    ~DialogWatcher() { finish(); }
    // Whether the dialog was found and acted on.
    bool sawDialog() {
        // `stop` only ends the polling early; if the dialog was already found, join waits for
        // `act` to finish before `seen` is read.
        finish();
        return seen;
    }

  private:
    void finish() {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> seen{false};
    std::thread thread;
};

void cancel(HWND dialog) {
    // Posting WM_COMMAND with IDCANCEL acts like pressing Cancel, and posting means the watcher
    // thread does not wait for the dialog's thread.
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

// Types `name` into the name field and confirms, as a user choosing a file does.
void choose(HWND dialog, const std::wstring& name) {
    HWND field = findNameField(dialog);
    // Cancelling when no field is found makes the dialog close with no file, so the test fails
    // instead of hanging.
    if (!field) {
        cancel(dialog);
        return;
    }
    // SendMessageW to another thread's window waits until that thread handles it, so the text is
    // in the field before IDOK is posted.
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

Win32DialogRequest openRequest(const std::string& title) {
    Win32DialogRequest r;
    r.title = title;
    // Each type pairs a label with an extension; the txt type is listed first.
    r.types = {{"Text files(.txt)", "txt"}, {"SysEx files(.syx)", "syx"}};
    return r;
}

// A scratch folder whose name is not ASCII, with one file in it.
class FileDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder = fs::path(temp) /
                 (L"Lumipane \u00e9t\u00e9 \u65e5\u672c " + std::to_wstring(GetCurrentProcessId()));
        fs::create_directories(folder);
        // The dialog only needs this file to exist.
        std::ofstream(folder / L"page.txt") << "F0 41 10 45 12 10 01 00 00 00 00 00 6F F7\n";
        // Saved after the folder is made, so TearDown can check that no dialog moved the current
        // directory.
        startFolder = currentFolder();
    }
    void TearDown() override {
        // A plug-in's dialog must never move the host's current folder.
        EXPECT_EQ(currentFolder(), startFolder);
        std::error_code ignored;
        // The error_code overload keeps a failed cleanup from throwing inside TearDown.
        fs::remove_all(folder, ignored);
    }
    std::string folderUtf8() const { return utf8FromWide(folder.wstring().c_str()); }

    fs::path folder;
    std::wstring startFolder;
};

TEST_F(FileDialogs, AnOpenDialogCancelledGivesNoFile) {
    DialogWatcher watcher(L"Import SysEx Message File", cancel);
    const std::vector<std::string> chosen =
        runWin32FileDialog(openRequest("Import SysEx Message File"), nullptr);
    EXPECT_TRUE(watcher.sawDialog());
    // A cancelled dialog must give an empty vector, not one empty entry.
    EXPECT_TRUE(chosen.empty());
}

TEST_F(FileDialogs, AFileChosenInANonAsciiFolderComesBackAsItsUtf8Path) {
    Win32DialogRequest request = openRequest("Import \u00e9 SysEx");
    request.initialDirectory = folderUtf8();
    DialogWatcher watcher(L"Import \u00e9 SysEx",
                          [&](HWND dialog) { choose(dialog, (folder / L"page.txt").wstring()); });
    const std::vector<std::string> chosen = runWin32FileDialog(request, nullptr);
    ASSERT_TRUE(watcher.sawDialog());
    ASSERT_EQ(chosen.size(), 1u);
    // The expected path is the UTF-8 folder joined with a backslash, so the non-ASCII part must
    // survive the conversion unchanged.
    EXPECT_EQ(chosen[0], folderUtf8() + "\\page.txt");
    // The path opens the file it names.
    std::ifstream in(fs::path(wideFromUtf8(chosen[0])));
    EXPECT_TRUE(in.good());
}

TEST_F(FileDialogs, ASaveDialogOffersTheDefaultNameInTheInitialFolder) {
    Win32DialogRequest request;
    request.save = true;
    request.title = "Export SysEx Message File";
    request.types = {{"SysEx files(.syx)", "syx"}, {"Text files(.txt)", "txt"}};
    request.defaultSaveName = "sytemexclusive.syx";
    request.initialDirectory = folderUtf8();
    std::wstring offered;
    DialogWatcher watcher(L"Export SysEx Message File", [&](HWND dialog) {
        // If no field is found, `offered` stays empty and the name check below fails.
        if (HWND field = findNameField(dialog))
            offered = textOf(field);
        // Confirmed as offered: the file lands in the initial folder.
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    const std::vector<std::string> chosen = runWin32FileDialog(request, nullptr);
    ASSERT_TRUE(watcher.sawDialog());
    EXPECT_EQ(offered, L"sytemexclusive.syx");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], folderUtf8() + "\\sytemexclusive.syx");
}

TEST_F(FileDialogs, ASaveNameTypedWithoutExtensionGetsThePreselectedTypes) {
    Win32DialogRequest request;
    request.save = true;
    request.title = "Export as text";
    request.types = {{"Text files(.txt)", "txt"}, {"SysEx files(.syx)", "syx"}};
    request.initialDirectory = folderUtf8();
    DialogWatcher watcher(L"Export as text", [&](HWND dialog) { choose(dialog, L"frames"); });
    const std::vector<std::string> chosen = runWin32FileDialog(request, nullptr);
    ASSERT_TRUE(watcher.sawDialog());
    ASSERT_EQ(chosen.size(), 1u);
    // Only "frames" was typed; the test expects the ".txt" of the type listed first in `types`.
    EXPECT_EQ(chosen[0], folderUtf8() + "\\frames.txt");
}

class EndRecorder : public CBaseObject {
  public:
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override {
        // Any other message is reported as unknown and leaves the counters alone.
        if (message != CNewFileSelector::kSelectEndMessage)
            return kMessageUnknown;
        ++ends;
        // If the sender is not a selector, dynamic_cast gives null and the loop stops at once, so
        // the end is counted with no files.
        auto* selector = dynamic_cast<CNewFileSelector*>(sender);
        for (uint32_t i = 0; selector && i < selector->getNumSelectedFiles(); ++i)
            files.emplace_back(selector->getSelectedFile(i));
        return kMessageNotified;
    }
    int ends = 0;
    std::vector<std::string> files;
};

// The editor's way in: a selector on the UI thread's loop, answered from the loop.
class SelectorOnTheLoop : public FileDialogs {
  protected:
    void SetUp() override {
        FileDialogs::SetUp();
        // A Win32EventLoop as the default loop makes the selector's work run from this thread's
        // message queue, which pumpUntil drains.
        setDefaultEventLoop(std::make_shared<Win32EventLoop>());
    }
    void TearDown() override {
        // The default loop is cleared before the base TearDown, so the loop is gone before the
        // folder checks and cleanup.
        setDefaultEventLoop(nullptr);
        FileDialogs::TearDown();
    }
    static void pumpUntil(const std::function<bool()>& done, DWORD ms) {
        const DWORD start = GetTickCount();
        // `done` is checked before each wait, so the pump returns as soon as it holds; `ms` only
        // caps how long it can run.
        while (!done() && GetTickCount() - start < ms) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
};

TEST_F(SelectorOnTheLoop, RunReturnsAtOnceAndTheEndComesOnceFromTheLoop) {
    auto* recorder = new EndRecorder;
    CNewFileSelector* selector = CNewFileSelector::create(nullptr, CNewFileSelector::kSelectFile);
    selector->setTitle("Import SysEx Message File");
    selector->addFileExtension(CFileExtension("Text files(.txt)", "txt"));
    selector->setInitialDirectory(folderUtf8());
    DialogWatcher watcher(L"Import SysEx Message File",
                          [&](HWND dialog) { choose(dialog, L"page.txt"); });
    // run returns true while the dialog is still pending; no end has been delivered yet.
    ASSERT_TRUE(selector->run(recorder));
    EXPECT_EQ(recorder->ends, 0);
    EXPECT_TRUE(selector->isRunning());
    // A second run while the dialog is pending is refused.
    EXPECT_FALSE(selector->run(recorder));
    // The test drops its own reference while the dialog is open, so the selector must stay alive
    // until its end is delivered.
    selector->forget();
    pumpUntil([&] { return recorder->ends > 0; }, 20000);
    EXPECT_TRUE(watcher.sawDialog());
    // Pumping for another 100 ms gives a second end notification the chance to arrive, which the
    // next check rules out.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(recorder->ends, 1);
    ASSERT_EQ(recorder->files.size(), 1u);
    // Only "page.txt" was typed, so it resolves against the initial folder.
    EXPECT_EQ(recorder->files[0], folderUtf8() + "\\page.txt");
    recorder->forget();
}

} // namespace
} // namespace lumigui
