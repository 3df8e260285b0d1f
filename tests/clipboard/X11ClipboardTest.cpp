#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Clipboard.h"
#include "ClipboardLinux.h"
#include "DisplayEngine.h"
#include "SysexCodec.h"

extern char** environ;

namespace lumipane {
namespace {

// Starts Xvfb with -displayfd, which picks a free display number itself and
// reports it, so parallel runs never collide; stops it at the end.
class PrivateXServer {
  public:
    PrivateXServer() {
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, report[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("Xvfb"),
                        const_cast<char*>("-displayfd"),
                        const_cast<char*>("3"),
                        const_cast<char*>("-nolisten"),
                        const_cast<char*>("tcp"),
                        const_cast<char*>("-screen"),
                        const_cast<char*>("0"),
                        const_cast<char*>("64x64x24"),
                        nullptr};
        const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(report[1]);
        if (spawned != 0) {
            pid_ = -1;
            close(report[0]);
            return;
        }
        std::string number;
        pollfd waitFor{report[0], POLLIN, 0};
        char c;
        while (poll(&waitFor, 1, 10000) > 0 && read(report[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(report[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~PrivateXServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// Reads until the clipboard holds `expected`: xclip takes the selection a
// moment after it has read its input.
std::string pasteWhenReady(Clipboard& clipboard, const std::string& expected) {
    std::string text;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (clipboard.readText(text) && text == expected)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return text;
}

TEST(X11Clipboard, MessagesCopiedFromOneEngineArePastedIntoAnother) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start (scripts/bootstrap installs it)";
    setenv("DISPLAY", server.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(chooseClipboardCommands(nullptr, server.display().c_str(), std::getenv("PATH")))
        << "no xclip or xsel on PATH";

    LinuxClipboard clipboard(3000);
    DisplayEngine source;
    source.editorOpen = true;
    source.editPage = 4;
    for (int row = 0; row < kPageRows; ++row)
        source.dotPages[4][row] = uint32_t(0x8001 | (1u << row));
    ASSERT_TRUE(copyPageMessage(source, clipboard));
    EXPECT_EQ(pasteWhenReady(clipboard, source.pageMessageHex), source.pageMessageHex);

    DisplayEngine target;
    target.editorOpen = true;
    target.editPage = 4;
    EXPECT_TRUE(pastePageMessage(target, clipboard));
    EXPECT_EQ(std::memcmp(target.dotPages[4], source.dotPages[4], sizeof source.dotPages[4]), 0);

    std::strcpy(source.messageText, "Via X11");
    ASSERT_TRUE(copyTextMessage(source, clipboard));
    EXPECT_EQ(pasteWhenReady(clipboard, source.textMessageHex), source.textMessageHex);
    EXPECT_TRUE(pasteTextMessage(target, clipboard));
    EXPECT_STREQ(target.messageText, "Via X11");
}

} // namespace
} // namespace lumipane
