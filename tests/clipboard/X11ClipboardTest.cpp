/*
 * Checks the X11 clipboard end to end under a private Xvfb server: a page message and then a text
 * message are copied out of one DisplayEngine and pasted into a second one through a shared
 * LinuxClipboard. DISPLAY is pointed at the server and WAYLAND_DISPLAY is removed before
 * chooseClipboardCommands looks for xclip or xsel on PATH, so the copies go through X11. After
 * each copy, pasteWhenReady waits until the selection holds the new text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Clipboard.h"
#include "ClipboardLinux.h"
#include "DisplayEngine.h"
#include "SysexCodec.h"
#include "XvfbServer.h"

namespace lumipane {
namespace {

// Reads until the clipboard holds `expected`: xclip takes the selection a
// moment after it has read its input.
std::string pasteWhenReady(Clipboard& clipboard, const std::string& expected) {
    std::string text;
    // Up to 50 reads 40 ms apart, about two seconds in all. If the text never matches, the last
    // text read is returned, so the caller's EXPECT_EQ prints what the clipboard held.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (clipboard.readText(text) && text == expected)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return text;
}

TEST(X11Clipboard, MessagesCopiedFromOneEngineArePastedIntoAnother) {
    testsupport::XvfbServer server("64x64x24");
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
