// Text entry: starting, editing keys, ending, cancelling and re-entrant reports.

#include "TextEdit.h"
#include "Frame.h"
#include "GuiTestSupport.h"
#include "KickButton.h"
#include "OffscreenDriver.h"

#include <gtest/gtest.h>

namespace lumigui {
namespace {

using test::RecordingListener;

// Each test gets a 480 by 288 frame with a kick button at the top left and a text field holding
// "Input Text" in 45..402 by 139..155.
class TextEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frame = new CFrame(CRect(0, 0, 480, 288));
        // The driver is built before the views are added. TearDown resets it before the frame is
        // released.
        driver = std::make_unique<OffscreenDriver>(frame);
        edit = new CTextEdit(CRect(45, 139, 402, 155), &listener, 0x10001102, "Input Text");
        edit->setFont(new CFontDesc("Arial", 14));
        // setFont keeps the font for itself, so the reference from new is dropped through
        // getFont().
        edit->getFont()->forget();
        // Alpha 0 makes the back colour draw nothing outside an entry. The last test depends on
        // this.
        edit->setBackColor(CColor{36, 198, 193, 0});
        edit->setFontColor(kBlackCColor);
        edit->setStyle(kNoFrame);
        edit->setHoriAlign(kLeftText);
        // The button gives a second target for a click that ends an entry.
        button = new CKickButton(CRect(0, 0, 100, 50), &buttonListener, 5, nullptr);
        frame->addView(button);
        frame->addView(edit);
    }
    void TearDown() override {
        driver.reset();
        if (frame)
            frame->forget();
    }
    void startEntry() {
        // (100, 147) lies inside the field's rectangle.
        driver->click(100, 147);
        ASSERT_TRUE(edit->isEditing());
    }
    std::vector<std::string> reportedTexts() const { return texts; }

    RecordingListener listener;
    RecordingListener buttonListener;
    std::vector<std::string> texts;
    CFrame* frame = nullptr;
    std::unique_ptr<OffscreenDriver> driver;
    CTextEdit* edit = nullptr;
    CKickButton* button = nullptr;
};

TEST_F(TextEditTest, OnlyALeftClickStartsAnEntry) {
    // A right click inside the field must not start an entry.
    driver->click(100, 147, kRButton);
    EXPECT_FALSE(edit->isEditing());
    driver->click(100, 147, kLButton);
    EXPECT_TRUE(edit->isEditing());
    EXPECT_EQ(frame->getFocusView(), edit);
    EXPECT_EQ(edit->getEntryText(), "Input Text");
    // Starting an entry sends no report.
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(TextEditTest, EditingKeys) {
    struct Case {
        const char* name;
        std::function<void(OffscreenDriver&)> keys;
        const char* expected;
    };
    // Each case starts from "Input Text" with a new entry. In the cases shown, typing goes to the
    // end of the text, so the caret starts there.
    const std::vector<Case> cases = {
        {"typing appends at the caret", [](auto& d) { d.typeText("!?"); }, "Input Text!?"},
        {"backspace", [](auto& d) { d.keyDown(VirtualKey::Back); }, "Input Tex"},
        {"home then delete",
         [](auto& d) {
             d.keyDown(VirtualKey::Home);
             d.keyDown(VirtualKey::Delete);
         },
         "nput Text"},
        {"arrows move the caret",
         [](auto& d) {
             d.keyDown(VirtualKey::Left);
             d.keyDown(VirtualKey::Left);
             d.typeText("-");
             d.keyDown(VirtualKey::Right);
             d.typeText("+");
         },
         "Input Te-x+t"},
        {"end after home",
         [](auto& d) {
             d.keyDown(VirtualKey::Home);
             d.keyDown(VirtualKey::End);
             d.typeText("s");
         },
         "Input Texts"},
        {"select all then type replaces",
         [](auto& d) {
             // Command with 'a' selects the whole entry. Text typed next replaces the selection.
             d.keyDown(CKeyEvent{'a', VirtualKey::NoKey, kModifierCommand});
             d.typeText("Hi");
         },
         "Hi"},
        {"select all then backspace empties",
         [](auto& d) {
             d.keyDown(CKeyEvent{'a', VirtualKey::NoKey, kModifierCommand});
             d.keyDown(VirtualKey::Back);
         },
         ""},
        {"a multi-byte character is erased whole",
         [](auto& d) {
             // These two bytes form one character. The first Back must remove both together, and
             // the second then removes the 't'.
             d.typeText("\xC3\xA9");
             d.keyDown(VirtualKey::Back);
             d.keyDown(VirtualKey::Back);
         },
         "Input Tex"},
        {"control characters are not typed",
         [](auto& d) {
             // Tab and the 0x7F code arrive as characters with no virtual key. Neither may be
             // inserted.
             d.keyDown(CKeyEvent{U'\t', VirtualKey::NoKey, 0});
             d.keyDown(CKeyEvent{0x7F, VirtualKey::NoKey, 0});
         },
         "Input Text"},
        {"backspace at the start does nothing",
         [](auto& d) {
             d.keyDown(VirtualKey::Home);
             d.keyDown(VirtualKey::Back);
         },
         "Input Text"},
    };
    for (const Case& c : cases) {
        edit->setText("Input Text");
        startEntry();
        c.keys(*driver);
        EXPECT_EQ(edit->getEntryText(), c.expected) << c.name;
        EXPECT_TRUE(listener.reports.empty()) << c.name << ": nothing is reported while typing";
        // Escape ends each case without a report, as the next test checks, so every case starts
        // from a fresh entry.
        driver->keyDown(VirtualKey::Escape);
        listener.reports.clear();
    }
}

TEST_F(TextEditTest, EnterEndsAndReportsEscapeCancels) {
    // The listener reads getText() at report time, so the recorded value is the committed text,
    // not the entry buffer.
    listener.onReport = [&](CControl*) { texts.push_back(edit->getText()); };
    startEntry();
    driver->typeText("X");
    driver->keyDown(VirtualKey::Escape);
    EXPECT_FALSE(edit->isEditing());
    // Cancelling restores the text from before the entry and also clears the focus view.
    EXPECT_EQ(edit->getText(), "Input Text");
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(frame->getFocusView(), nullptr);

    startEntry();
    driver->typeText("Y");
    driver->keyDown(VirtualKey::Return);
    EXPECT_FALSE(edit->isEditing());
    // Return gives exactly one report, carrying the typed text.
    EXPECT_EQ(texts, std::vector<std::string>{"Input TextY"});
}

TEST_F(TextEditTest, AClickElsewhereEndsAndReportsTheEntryBeforeTheClickIsHandled) {
    std::vector<std::string> order;
    listener.onReport = [&](CControl*) { order.push_back("entry"); };
    // The button reports its press with value 1 and its release with 0. Only the press is
    // recorded, so the order shows the entry was reported before the button saw the click.
    buttonListener.onReport = [&](CControl* c) {
        if (c->getValue() == 1.0f)
            order.push_back("button");
    };
    startEntry();
    driver->typeText("Z");
    driver->click(10, 10);
    EXPECT_EQ(order, (std::vector<std::string>{"entry", "button"}));
    // The click committed the typed text rather than dropping it.
    EXPECT_EQ(edit->getText(), "Input TextZ");
}

TEST_F(TextEditTest, ClearingTheFocusViewEndsAndReportsAtOnce) {
    startEntry();
    frame->setFocusView(nullptr);
    EXPECT_EQ(listener.reports.size(), 1u);
    EXPECT_FALSE(edit->isEditing());
    // Clearing an already empty focus again must not report the ended entry a second time.
    frame->setFocusView(nullptr);
    EXPECT_EQ(listener.reports.size(), 1u) << "an ended entry is not reported twice";
}

TEST_F(TextEditTest, SetTextInsideTheEndOfEntryReportIsKept) {
    // The listener cuts the text to its first five characters during the end-of-entry report. The
    // result must stay "Input", not be overwritten afterwards by "Input Texts and more".
    listener.onReport = [&](CControl*) { edit->setText(edit->getText().substr(0, 5)); };
    startEntry();
    driver->typeText("s and more");
    driver->keyDown(VirtualKey::Return);
    EXPECT_EQ(edit->getText(), "Input");
    EXPECT_FALSE(edit->isEditing());
}

TEST_F(TextEditTest, NothingIsReportedWhileTheFrameIsTornDown) {
    startEntry();
    driver->typeText("lost");
    // The driver is released first. frame is then cleared so TearDown does not release the closed
    // frame again.
    driver.reset();
    frame->close();
    frame = nullptr;
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(TextEditTest, WhileTypingTheFieldIsFilledWithTheOpaqueBackColour) {
    driver->renderAll();
    // (395, 141) is inside the field near its right end, away from the text.
    EXPECT_EQ(driver->pixel(395, 141), kBlackCColor) << "the back colour's alpha 0 draws nothing";
    startEntry();
    driver->render();
    // While an entry is open, the same colour is drawn with full alpha.
    EXPECT_EQ(driver->pixel(395, 141), (CColor{36, 198, 193, 255}));
    driver->keyDown(VirtualKey::Return);
    driver->render();
    // After Return the field is transparent again.
    EXPECT_EQ(driver->pixel(395, 141), kBlackCColor);
}

} // namespace
} // namespace lumigui
