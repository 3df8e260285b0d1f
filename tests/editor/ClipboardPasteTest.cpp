// Copy and paste through the desktop's real clipboard: an X server of the test's own,
// xclip as the clipboard tool, and the editor's copy buttons and right clicks.

#include <chrono>
#include <cstring>
#include <thread>

#include "AuthoringFixture.h"
#include "ClipboardLinux.h"
#include "XvfbServer.h"

namespace lumipane::test {
namespace {

class ClipboardPaste : public AuthoringTest {
  protected:
    void SetUp() override {
        // The X server and the clipboard tools live on the system's PATH, after the
        // stand-in folder.
        systemPath.emplace("PATH", (bin.path + ":/usr/local/bin:/usr/bin:/bin").c_str());
        server.emplace("64x64x24");
        ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
        display.emplace("DISPLAY", server->display().c_str());
        ASSERT_TRUE(
            chooseClipboardCommands(nullptr, server->display().c_str(), std::getenv("PATH")))
            << "no xclip or xsel on PATH";
    }
    // What the desktop clipboard holds once it holds `expected` (the tool takes the
    // selection a moment after reading its input), or what it last held.
    std::string clipboardWhenReady(const std::string& expected) {
        LinuxClipboard clipboard(3000);
        std::string text;
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (clipboard.readText(text) && text == expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return text;
    }
    void putOnClipboard(const std::string& text) {
        LinuxClipboard clipboard(3000);
        ASSERT_TRUE(clipboard.placeText(text));
        ASSERT_EQ(clipboardWhenReady(text), text);
    }

    std::optional<ScopedEnv> systemPath;
    std::optional<testsupport::XvfbServer> server;
    std::optional<ScopedEnv> display;
};

TEST_F(ClipboardPaste, ADrawnPageIsCopiedAndPastedBack) {
    show(kScreenEditor);
    ASSERT_EQ(harness().plugin().sendValueChange(0x8003, 0.0), Steinberg::kResultOk);
    for (int i = 0; i < 16; ++i)
        click(24 * i + 12, 11 * i + 5); // a diagonal
    const Picture drawn = pictureOfRows(engine().dotPages[0]);
    ASSERT_EQ(engine().dotPages[0][15], 0x0001u);
    click(200, 210);
    EXPECT_EQ(clipboardWhenReady(engine().pageMessageHex), std::string(engine().pageMessageHex));

    click(434, 130); // clear
    ASSERT_EQ(engine().dotPages[0][0], 0u);
    click(200, 210, lumigui::kRButton);
    EXPECT_EQ(pictureOfRows(engine().dotPages[0]), drawn);
    EXPECT_EQ(pictureOfDots(dotEditor()), drawn);
}

TEST_F(ClipboardPaste, ATypedTextIsCopiedAndPastedBack) {
    show(kScreenMenu, 1);
    click(200, 147);
    driver().keyDown(
        lumigui::CKeyEvent{'a', lumigui::VirtualKey::NoKey, lumigui::kModifierCommand});
    driver().typeText("Via the desktop");
    driver().keyDown(lumigui::VirtualKey::Return);
    ASSERT_STREQ(engine().messageText, "Via the desktop");
    click(200, 200);
    EXPECT_EQ(clipboardWhenReady(engine().textMessageHex), std::string(engine().textMessageHex));

    std::strcpy(engine().messageText, "Other");
    harness().editor().refreshDisplay();
    click(200, 200, lumigui::kRButton);
    EXPECT_STREQ(engine().messageText, "Via the desktop");
    EXPECT_EQ(menu2().textField->getText(), "Via the desktop");
    EXPECT_EQ(cellCharacter(menu2().textCells[14]), 'p');
}

TEST_F(ClipboardPaste, ClipboardTextsWithNothingUsableChangeNothing) {
    show(kScreenEditor);
    ASSERT_EQ(harness().plugin().sendValueChange(0x8003, 0.0), Steinberg::kResultOk);
    click(12, 5);
    const uint32_t row0 = engine().dotPages[0][0];
    const std::string pageHex = engine().pageMessageHex;
    for (const std::string& text :
         {std::string("just some words"), std::string("F0 43 10 4C 07 00 00 F7"),
          std::string("f0 41 10 45 12 10 01 00 1f f7"),
          std::string("F0 41 10 45 12 10 00 00 41 00 F7")}) {
        SCOPED_TRACE(text);
        putOnClipboard(text);
        show(kScreenEditor);
        click(200, 210, lumigui::kRButton);
        EXPECT_EQ(engine().dotPages[0][0], row0);
        EXPECT_EQ(std::string(engine().pageMessageHex), pageHex);
        show(kScreenMenu, 1);
        click(200, 200, lumigui::kRButton);
        // The last text is a text message, so that one pastes as a text.
        if (text.find("41 00 F7") == std::string::npos)
            EXPECT_STREQ(engine().messageText, "Input Text");
        else
            EXPECT_STREQ(engine().messageText, "A");
    }
}

} // namespace
} // namespace lumipane::test
