// File selector: a stand-in dialog program first on PATH records its argument vector
// and answers a path.

#include "FileSelector.h"
#include "DesktopAlert.h"
#include "GuiTestSupport.h"
#include "linux/DialogProgram.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lumigui {
namespace {

// A selector delegate that counts end messages and copies the chosen files at each one. The
// optional flag is set from the destructor, so a test can see when the last reference was dropped.
class EndRecorder : public CBaseObject {
  public:
    explicit EndRecorder(bool* gone = nullptr) : gone(gone) {}
    ~EndRecorder() override {
        if (gone)
            *gone = true;
    }
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override {
        if (message != CNewFileSelector::kSelectEndMessage)
            return kMessageUnknown;
        ++ends;
        // Cleared at every end, so files holds only the latest selection.
        files.clear();
        // A sender that is not a selector gives null: the loop does not run, but the end is still
        // counted, with no files.
        auto* selector = dynamic_cast<CNewFileSelector*>(sender);
        for (uint32_t i = 0; selector && i < selector->getNumSelectedFiles(); ++i)
            files.emplace_back(selector->getSelectedFile(i));
        return kMessageNotified;
    }
    int ends = 0;
    std::vector<std::string> files;
    bool* gone;
};

// Points PATH at the temporary bin folder, so only scripts the test installs can be found.
// LUMIGUI_DIALOG_ARGS tells those scripts where to write their arguments.
class FileSelectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An unset PATH is saved as empty and restored as an empty string in TearDown.
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", bin.path.c_str(), 1);
        setenv("LUMIGUI_DIALOG_ARGS", argsFile().c_str(), 1);
        // The stand-in program answers, never a portal on the desktop's session bus.
        if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            savedBus = bus;
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            savedRuntime = runtime;
        unsetenv("XDG_RUNTIME_DIR");
        // A manual loop made the default, so the test decides when watches and timers run.
        loop = std::make_shared<ManualEventLoop>();
        setDefaultEventLoop(loop);
    }
    void TearDown() override {
        setDefaultEventLoop(nullptr);
        setenv("PATH", savedPath.c_str(), 1);
        // Restored only when they were set before; a variable that was unset stays unset.
        if (savedBus)
            setenv("DBUS_SESSION_BUS_ADDRESS", savedBus->c_str(), 1);
        if (savedRuntime)
            setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
        // Clears the answer and exit code so the next test starts without them.
        unsetenv("LUMIGUI_DIALOG_ANSWER");
        unsetenv("LUMIGUI_DIALOG_EXIT");
    }
    std::string argsFile() const { return files.file("args"); }
    // Writes an executable script into bin. The default body writes $0 and every argument, each
    // ended by a NUL, to the args file, prints LUMIGUI_DIALOG_ANSWER without adding a newline, and
    // exits with LUMIGUI_DIALOG_EXIT or 0. NUL separators keep arguments holding spaces, newlines
    // or quotes whole.
    void installStandIn(const std::string& name, const std::string& body = "") {
        const std::string path = bin.file(name);
        std::ofstream(path) << (body.empty()
                                    ? "#!/bin/sh\n"
                                      "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done "
                                      "> \"$LUMIGUI_DIALOG_ARGS\"\n"
                                      "printf '%s' \"$LUMIGUI_DIALOG_ANSWER\"\n"
                                      "exit ${LUMIGUI_DIALOG_EXIT:-0}\n"
                                    : body);
        // Executable, so the program can be started directly through its #! line.
        chmod(path.c_str(), 0755);
    }
    // Splits the args file at each NUL. A trailing piece with no NUL would be dropped, but the
    // default script ends every argument with one. A missing file gives an empty vector.
    std::vector<std::string> recordedArguments() const {
        std::ifstream in(argsFile());
        std::stringstream all;
        all << in.rdbuf();
        std::vector<std::string> args;
        std::string current;
        for (char c : all.str()) {
            if (c == '\0') {
                args.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        return args;
    }
    // The same selector in every test: txt is added before syx, and syx is the default, which the
    // zenity filters list first.
    CNewFileSelector* makeSelector(CNewFileSelector::Style style) {
        CNewFileSelector* s = CNewFileSelector::create(nullptr, style);
        s->setTitle(style == CNewFileSelector::kSelectFile ? "Import SysEx Message File"
                                                           : "Export SysEx Message File");
        s->setAllowMultiFileSelection(false);
        s->addFileExtension(CFileExtension("Text files(.txt)", "txt", "text/plain"));
        CFileExtension syx("SysEx files(.syx)", "syx", "application/octet-stream");
        s->addFileExtension(syx);
        s->setDefaultExtension(syx);
        // Only save dialogs get a default name.
        if (style == CNewFileSelector::kSelectSaveFile)
            s->setDefaultSaveName("sytemexclusive.syx");
        return s;
    }
    // Runs a selector to its end the way the editor does: the caller's reference goes
    // right after run().
    void runToEnd(CNewFileSelector* selector, EndRecorder* recorder) {
        ASSERT_TRUE(selector->run(recorder));
        selector->forget();
        // Pumps the loop until at least one end message arrives or the limit of 5000 passes, so a
        // selector that never ends fails its expectations instead of hanging.
        loop->runUntil([&] { return recorder->ends > 0; }, 5000);
    }

    test::TempFolder bin;
    test::TempFolder files;
    std::string savedPath;
    std::optional<std::string> savedBus, savedRuntime;
    std::shared_ptr<ManualEventLoop> loop;
};

TEST_F(FileSelectorTest, OpenDialogGetsItsArgumentVectorAndReturnsThePathWithoutNewline) {
    installStandIn("zenity");
    // The answer ends in a newline that the expected path lacks, and the space inside the path
    // must stay.
    setenv("LUMIGUI_DIALOG_ANSWER", "/home/u/my files/dots.txt\n", 1);
    auto* recorder = new EndRecorder;
    runToEnd(makeSelector(CNewFileSelector::kSelectFile), recorder);
    EXPECT_EQ(recorder->ends, 1);
    EXPECT_EQ(recorder->files, std::vector<std::string>{"/home/u/my files/dots.txt"});
    // The first entry is the program's own path, because the script records $0.
    const std::vector<std::string> expected = {
        bin.file("zenity"),
        "--file-selection",
        "--title=Import SysEx Message File",
        "--file-filter=SysEx files(.syx) | *.syx", // the default type is preselected
        "--file-filter=Text files(.txt) | *.txt",
    };
    EXPECT_EQ(recordedArguments(), expected);
    // The recorder was made with new and is reference-counted; forget drops the test's reference.
    recorder->forget();
}

TEST_F(FileSelectorTest, TheMessageBoxIsTheDialogProgramsOwn) {
    const AlertRequest request{"Export SysEx Message File", "Not written:\n/tmp/a b.syx"};
    // Nothing on PATH shows a box: the caller must tell the user another way.
    EXPECT_FALSE(showPlatformAlert(request, loop));
    const auto shown = [&](const std::vector<std::string>& expected) {
        // Removed so the arguments read afterwards come only from this alert.
        std::filesystem::remove(argsFile());
        ASSERT_TRUE(showPlatformAlert(request, loop));
        // The box goes on without anyone waiting, and leaves nothing behind.
        EXPECT_TRUE(loop->runUntil(
            [&] { return loop->watchCount() == 0 && loop->timerCount() == 0; }, 5000));
        EXPECT_EQ(recordedArguments(), expected);
    };
    installStandIn("kdialog");
    shown({bin.file("kdialog"), "--title", request.title, "--error", request.text});
    // kdialog is still installed when zenity arrives, so the second check shows zenity being used
    // when both are present.
    installStandIn("zenity");
    shown({bin.file("zenity"), "--error", "--no-markup", "--title=" + request.title,
           "--text=" + request.text});
}

TEST_F(FileSelectorTest, SaveNameWithoutExtensionGetsTheDefaultOne) {
    installStandIn("zenity");
    struct Case {
        const char* answer;
        const char* expected;
    };
    // With no extension, .syx is added; an existing .txt is kept; and the dot in the folder name
    // v1.2 does not count as an extension.
    for (const Case c : {Case{"/tmp/out\n", "/tmp/out.syx"}, Case{"/tmp/out.txt\n", "/tmp/out.txt"},
                         Case{"/tmp/v1.2/out\n", "/tmp/v1.2/out.syx"}}) {
        setenv("LUMIGUI_DIALOG_ANSWER", c.answer, 1);
        auto* recorder = new EndRecorder;
        runToEnd(makeSelector(CNewFileSelector::kSelectSaveFile), recorder);
        EXPECT_EQ(recorder->files, std::vector<std::string>{c.expected}) << c.answer;
        recorder->forget();
    }
    // Only the last run's arguments remain, because each run overwrites the args file.
    const auto args = recordedArguments();
    EXPECT_NE(std::find(args.begin(), args.end(), "--save"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "--filename=sytemexclusive.syx"), args.end());
}

TEST_F(FileSelectorTest, EveryWayOfEndingSendsTheEndMessageExactlyOnce) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    // Cancelled exits with 1, no dialog program leaves PATH empty, and start failure names an
    // interpreter that does not exist, so the program cannot be started.
    const std::vector<Case> cases = {
        {"cancelled",
         [&] {
             installStandIn("zenity");
             setenv("LUMIGUI_DIALOG_EXIT", "1", 1);
         }},
        {"no dialog program", [] {}},
        {"start failure", [&] { installStandIn("zenity", "#!/no/such/interpreter\n"); }},
    };
    for (const Case& c : cases) {
        // Removed at the start of each case so one case's script cannot serve the next.
        std::filesystem::remove(bin.file("zenity"));
        unsetenv("LUMIGUI_DIALOG_EXIT");
        c.prepare();
        bool delegateGone = false;
        auto* recorder = new EndRecorder(&delegateGone);
        auto* selector = makeSelector(CNewFileSelector::kSelectFile);
        ASSERT_TRUE(selector->run(recorder)) << c.name;
        selector->forget();
        recorder->forget(); // the selector keeps the delegate alive until the end
        // Checked right after both references are dropped and before the loop runs.
        EXPECT_FALSE(delegateGone) << c.name;
        loop->runUntil([&] { return delegateGone; }, 5000);
        EXPECT_TRUE(delegateGone) << c.name << ": released after the end message";
        // Moves the clock by 1000 and polls once so any leftover timer fires. After that, nothing
        // may stay registered.
        loop->advance(1000);
        loop->pollOnce(10);
        EXPECT_EQ(loop->timerCount() + loop->watchCount(), 0u) << c.name;
    }
}

// Only kdialog is installed. Its filters go in one argument, joined by a newline, with the default
// type first.
TEST_F(FileSelectorTest, KdialogServesWhenZenityIsAbsent) {
    installStandIn("kdialog");
    setenv("LUMIGUI_DIALOG_ANSWER", "/tmp/a.syx\n", 1);
    auto* recorder = new EndRecorder;
    runToEnd(makeSelector(CNewFileSelector::kSelectSaveFile), recorder);
    EXPECT_EQ(recorder->files, std::vector<std::string>{"/tmp/a.syx"});
    const std::vector<std::string> expected = {
        bin.file("kdialog"),         "--title",
        "Export SysEx Message File", "--getsavefilename",
        "sytemexclusive.syx",        "SysEx files(.syx) (*.syx)\nText files(.txt) (*.txt)"};
    EXPECT_EQ(recordedArguments(), expected);
    recorder->forget();
}

TEST_F(FileSelectorTest, ArgumentsAreNeverInterpretedByAShell) {
    installStandIn("zenity");
    setenv("LUMIGUI_DIALOG_ANSWER", "/tmp/x\n", 1);
    auto* recorder = new EndRecorder;
    auto* selector = makeSelector(CNewFileSelector::kSelectFile);
    // The title holds command substitution, backquotes and both kinds of quote; a shell reading it
    // would create the owned file.
    const std::string title = "$(touch " + files.file("owned") + "); `id` 'quoted' \"q\"";
    selector->setTitle(title);
    runToEnd(selector, recorder);
    EXPECT_FALSE(std::filesystem::exists(files.file("owned")));
    // Index 0 is the program, 1 is --file-selection and 2 is the title, as in the first test's
    // argument vector.
    EXPECT_EQ(recordedArguments().at(2), "--title=" + title);
    recorder->forget();
}

TEST_F(FileSelectorTest, ChosenFileArrivesWhenTheHostIgnoresChildProcesses) {
    // Such hosts leave no exit status to collect: the complete answer is what counts.
    installStandIn("zenity");
    setenv("LUMIGUI_DIALOG_ANSWER", "/home/u/picked.syx\n", 1);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    // The previous SIGCHLD handling is saved and put back after the run, so later tests see the
    // process's usual handling.
    sigaction(SIGCHLD, &ignore, &previous);
    auto* recorder = new EndRecorder;
    runToEnd(makeSelector(CNewFileSelector::kSelectFile), recorder);
    sigaction(SIGCHLD, &previous, nullptr);
    EXPECT_EQ(recorder->ends, 1);
    EXPECT_EQ(recorder->files, std::vector<std::string>{"/home/u/picked.syx"});
    recorder->forget();
}

// Closing the editor while its dialog program hangs must neither block the host
// nor leave the program behind.
TEST_F(FileSelectorTest, DialogThatWillNotEndIsStoppedInBoundedTime) {
    struct Case {
        const char* name;
        const char* body;
        char waitForState; // the state in /proc/<pid>/stat to wait for; 0: any
    };
    // An ignored signal stays ignored across exec, so the sleep in the first case also ignores
    // SIGTERM. The second script stops itself with SIGSTOP.
    const Case cases[] = {
        {"ignores SIGTERM",
         "#!/bin/sh\ntrap '' TERM\necho $$ > \"$LUMIGUI_DIALOG_ARGS\"\nexec /bin/sleep 20\n", 0},
        {"stopped", "#!/bin/sh\necho $$ > \"$LUMIGUI_DIALOG_ARGS\"\nkill -STOP $$\n/bin/sleep 20\n",
         'T'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(argsFile());
        installStandIn("hung", c.body);
        // Drives the dialog process class directly, without a selector.
        auto process = std::make_unique<DialogProcess>();
        ASSERT_TRUE(process->start({bin.file("hung")}, loop, [](int, const std::string&) {}));
        pid_t pid = 0;
        // Polls up to 500 times, 10 ms apart (about 5 s), for the PID the script writes.
        for (int i = 0; i < 500 && pid == 0; ++i) {
            std::ifstream(argsFile()) >> pid;
            if (pid == 0)
                usleep(10'000);
        }
        ASSERT_GT(pid, 0);
        // The state in /proc/<pid>/stat is the character two places after the last ')'. The search
        // uses rfind because the command name in parentheses may itself contain ')'. The loop
        // waits until the process shows the case's state, such as 'T' for stopped.
        for (int i = 0; c.waitForState && i < 500; ++i) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            const size_t close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size() &&
                line[close + 2] == c.waitForState)
                break;
            usleep(10'000);
        }
        const auto before = std::chrono::steady_clock::now();
        // Destroying the process object must stop and collect the program.
        process.reset();
        const auto took = std::chrono::steady_clock::now() - before;
        EXPECT_LT(took, std::chrono::seconds(5));
        // Gone and collected, not left as a zombie.
        EXPECT_EQ(kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}

TEST(DialogAnswer, MultipleSelectionKeepsEveryLineOneSelectionTheWholeAnswer) {
    DialogRequest request;
    request.multiple = true;
    // A multiple selection splits at line breaks, dropping the \r and the empty line. A single
    // selection loses only its final newline, and an empty answer or a lone newline gives no file.
    EXPECT_EQ(parseDialogAnswer("/a\n/b\r\n\n", request), (std::vector<std::string>{"/a", "/b"}));
    request.multiple = false;
    EXPECT_EQ(parseDialogAnswer("/home/u/page.syx\n", request),
              (std::vector<std::string>{"/home/u/page.syx"}));
    EXPECT_EQ(parseDialogAnswer("/home/u/page.syx", request),
              (std::vector<std::string>{"/home/u/page.syx"}));
    EXPECT_TRUE(parseDialogAnswer("", request).empty());
    EXPECT_TRUE(parseDialogAnswer("\n", request).empty());
}

TEST(DialogAnswer, ALineBreakInTheChosenNameStaysInIt) {
    // Cut at the break, the answer named /home/u/in, a file the user never chose, and
    // the save's extension made it /home/u/in.syx.
    DialogRequest request;
    // When saving with a default extension, only the last path component is checked, so page
    // becomes page.syx while the inner line break is kept.
    request.save = true;
    request.defaultExtension = "syx";
    EXPECT_EQ(parseDialogAnswer("/home/u/in\nbox/page\n", request),
              (std::vector<std::string>{"/home/u/in\nbox/page.syx"}));
    EXPECT_EQ(parseDialogAnswer("/home/u/in\nbox/page.syx\n", request),
              (std::vector<std::string>{"/home/u/in\nbox/page.syx"}));
    // A file that is opened, not saved, keeps its inner line break and gets no extension added.
    request.save = false;
    EXPECT_EQ(parseDialogAnswer("/tmp/two\nlines.txt\n", request),
              (std::vector<std::string>{"/tmp/two\nlines.txt"}));
}

} // namespace
} // namespace lumigui
