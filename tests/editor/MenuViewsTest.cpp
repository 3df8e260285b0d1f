// The configuration and text message views: what the LCD characters show for every
// setting value, the text entry rule as a user types, and the right-click paste area.

#include <cstdio>
#include <cstring>

#include "AuthoringFixture.h"
#include "EngineGuard.h"
#include "LcdColors.h"
#include "SysexCodec.h"

namespace lumipane::test {
namespace {

using Menu1 = MainVSTGUIEditor::MenuView1;

// The 8 characters a setting's line stands for, blank where the line has no cell.
std::string lineOf(const Menu1& view, int setting) {
    std::string line;
    for (const auto* cell : view.rowCells[size_t(setting)])
        line += cell ? cellCharacter(cell) : '_';
    return line;
}

// The 8-character text right-aligned, with the positions the line has no cell for
// replaced by '_' (DISPLAY TIME and LCD COLOR and SYSEX FORMT use all eight).
std::string expectedLine(const std::string& text, int firstCell, bool leftAligned = false) {
    std::string padded = leftAligned ? text + std::string(8 - text.size(), ' ')
                                     : std::string(8 - text.size(), ' ') + text;
    for (int k = 0; k < firstCell; ++k)
        padded[size_t(k)] = '_';
    return padded;
}

class MenuViews : public AuthoringTest {
  protected:
    // Writes one setting straight into the record, as a restored state would, and
    // redraws the configuration view.
    template <class Field> void setAndShow(Field DisplayEngine::*field, int32_t value) {
        engine().*field = Field(value);
        harness().editor().refreshDisplay();
    }
};

TEST_F(MenuViews, EverySettingValueShowsItsText) {
    show(kScreenMenu, 0);
    const char* colors[] = {"Orange",   "O-Yellow", "Yellow", "Y-Green",  "Green",  "B-Green",
                            "Cyan",     "G-Blue",   "Blue",   "B-Violet", "Violet", "Magenta",
                            "R-Violet", "Red",      "W-Gray", "D-Gray"};
    for (int v = 0; v < 16; ++v) {
        char time[16];
        std::snprintf(time, sizeof time, "%d.%02d Sec", v * 48 / 100, v * 48 % 100);
        setAndShow(&DisplayEngine::displayTimeIndex, v);
        EXPECT_EQ(lineOf(menu1(), 0), expectedLine(time, 0));
        setAndShow(&DisplayEngine::lcdContrast, v);
        EXPECT_EQ(lineOf(menu1(), 1), expectedLine(std::to_string(v + 1), 6));
        setAndShow(&DisplayEngine::lcdColor, v);
        // W-Gray has always stood left-aligned, its last two cells blank.
        EXPECT_EQ(lineOf(menu1(), 2), expectedLine(colors[v], 0, v == 14));
    }
    for (int v = -1; v <= 31; ++v) {
        setAndShow(&DisplayEngine::deviceId, v);
        EXPECT_EQ(lineOf(menu1(), 3), expectedLine(v < 0 ? "Thuru" : std::to_string(v + 1), 3));
    }
    const char* onOff[] = {"Off", "On"};
    for (int v = 0; v < 2; ++v) {
        setAndShow(&DisplayEngine::levelMeterOn, v);
        EXPECT_EQ(lineOf(menu1(), 4), expectedLine(onOff[v], 5));
        setAndShow(&DisplayEngine::sysexFormat, v);
        EXPECT_EQ(lineOf(menu1(), 7), expectedLine(v == 0 ? "R-Format" : "Y-Format", 0));
    }
    for (int v = 0; v < 8; ++v) {
        setAndShow(&DisplayEngine::levelMeterType, v);
        EXPECT_EQ(lineOf(menu1(), 5), expectedLine("Type " + std::to_string(v + 1), 2));
    }
    for (int v = 0; v < 4; ++v) {
        setAndShow(&DisplayEngine::peakMode, v);
        EXPECT_EQ(lineOf(menu1(), 6),
                  expectedLine(v == 0 ? "Off" : "Type " + std::to_string(v), 2));
    }
}

TEST_F(MenuViews, ClickingDeviceIdStepsThroughThruAndBack) {
    show(kScreenMenu, 0);
    setAndShow(&DisplayEngine::deviceId, 31);
    click(100, 222);
    EXPECT_EQ(lineOf(menu1(), 3), "___Thuru");
    click(100, 222);
    EXPECT_EQ(lineOf(menu1(), 3), "___    1");
}

TEST_F(MenuViews, ValuesFromADamagedStateNeverShowAnotherTablesText) {
    show(kScreenMenu, 0);
    // A device number outside -1..31 has no text: its cells stay blank.
    for (int32_t device : {32, -2, 127, -128}) {
        setAndShow(&DisplayEngine::deviceId, device);
        EXPECT_EQ(lineOf(menu1(), 3), "___     ") << device;
    }
    // The indexed settings are held within their tables.
    setAndShow(&DisplayEngine::lcdColor, 1000);
    EXPECT_EQ(lineOf(menu1(), 2), "  D-Gray");
    setAndShow(&DisplayEngine::displayTimeIndex, -7);
    EXPECT_EQ(lineOf(menu1(), 0), "0.00 Sec");
    setAndShow(&DisplayEngine::peakMode, 99);
    EXPECT_EQ(lineOf(menu1(), 6), "__Type 3");
    setAndShow(&DisplayEngine::levelMeterType, INT32_MIN);
    EXPECT_EQ(lineOf(menu1(), 5), "__Type 1");
}

TEST_F(MenuViews, ContrastFadesTheCharactersButNotTheCaptions) {
    for (int32_t screen : {0, 1}) {
        show(kScreenMenu, screen);
        auto& item = *display().currentItem;
        lumigui::CView* content = screen == 0 ? menu1().content : menu2().content;
        setAndShow(&DisplayEngine::lcdContrast, 0);
        EXPECT_FLOAT_EQ(content->getAlphaValue(), 0.25f);
        EXPECT_EQ(item.appliedContrast, 0);
        setAndShow(&DisplayEngine::lcdContrast, 15);
        EXPECT_FLOAT_EQ(content->getAlphaValue(), 15.0f / 31.0f + 0.25f);
        EXPECT_FLOAT_EQ(item.getAlphaValue(), 1.0f);
    }
}

TEST_F(MenuViews, TextCellsShowTheMessageTextUpToItsFirstControlCharacter) {
    show(kScreenMenu, 1);
    struct Case {
        std::string text;
        int lit;
    };
    const Case cases[] = {{"Input Text", 10},
                          {std::string("AB\x05XYZ"), 2},
                          {std::string(32, 'x'), 32},
                          {std::string("\x01"), 0}};
    for (const Case& c : cases) {
        std::memset(engine().messageText, 0, kMessageTextSize);
        std::memcpy(engine().messageText, c.text.data(), c.text.size());
        harness().editor().refreshDisplay();
        for (int i = 0; i < 32; ++i) {
            const char expected = i < c.lit ? c.text[size_t(i)] : ' ';
            EXPECT_EQ(cellCharacter(menu2().textCells[size_t(i)]), expected) << c.text << " " << i;
        }
    }
}

TEST_F(MenuViews, FieldColourFollowsTheBacklightHeldWithinTheTable) {
    show(kScreenMenu, 1);
    struct Case {
        int32_t lcdColor;
        uint32_t rgb;
    };
    for (const Case c :
         {Case{8, 0x3A4FD3}, Case{0, 0xDB7123}, Case{1000, 0x656662}, Case{-3, 0xDB7123}}) {
        setAndShow(&DisplayEngine::lcdColor, c.lcdColor);
        const lumigui::CColor expected{uint8_t(c.rgb >> 16), uint8_t(c.rgb >> 8), uint8_t(c.rgb),
                                       0};
        EXPECT_EQ(menu2().textField->getBackColor(), expected) << c.lcdColor;
        EXPECT_EQ(menu2().hexBox->getBackColor(), expected) << c.lcdColor;
    }
}

// Text entry as the user makes it: click the field, replace what it holds, press Enter.
class TextEntry : public MenuViews {
  protected:
    void startEntry() {
        click(200, 147);
        ASSERT_TRUE(menu2().textField->isEditing());
        // Ctrl+A, then the first key typed replaces the selection.
        driver().keyDown(
            lumigui::CKeyEvent{'a', lumigui::VirtualKey::NoKey, lumigui::kModifierCommand});
        driver().keyDown(lumigui::VirtualKey::Back);
    }
    void endEntry() { driver().keyDown(lumigui::VirtualKey::Return); }
    std::string engineText() {
        return std::string(engine().messageText, strnlen(engine().messageText, kMessageTextSize));
    }
};

TEST_F(TextEntry, WhatTheUserTypesBecomesTheTextMessage) {
    show(kScreenMenu, 1);
    struct Case {
        std::string typed;
        std::string taken;
    };
    const Case cases[] = {
        {"Hello, World!", "Hello, World!"},
        {"", " "},
        {"0123456789abcdefghijklmnopqrstuvwxyzABCD", "0123456789abcdefghijklmnopqrstuv"},
        {"abc\xC3\xA9"
         "def",
         "abc"},
        {"~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./ 0", "~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        clearSeen();
        startEntry();
        driver().typeText(c.typed);
        endEntry();
        EXPECT_EQ(engineText(), c.taken);
        // The rest of the text up to its 33rd byte is NUL.
        for (size_t i = c.taken.size(); i < size_t(kMessageTextSize); ++i)
            EXPECT_EQ(engine().messageText[i], '\0') << i;
        // The message is rebuilt from it at once, and shown everywhere in the view.
        DisplayEngine reference;
        std::memcpy(reference.messageText, engine().messageText, kMessageTextSize);
        encodeTextMessage(reference);
        EXPECT_STREQ(engine().textMessageHex, reference.textMessageHex);
        EXPECT_EQ(menu2().hexBox->getText(), reference.textMessageHex);
        EXPECT_EQ(menu2().textField->getText(), c.taken);
        EXPECT_EQ(cellCharacter(menu2().textCells[0]), c.taken[0]);
        // The editor writes the text itself: nothing goes to the processor for it.
        EXPECT_TRUE(echoes().empty());
    }
}

TEST_F(TextEntry, APastedTabEndsTheText) {
    show(kScreenMenu, 1);
    // Tab never reaches the field from the keyboard, so the text arrives as a paste
    // would leave it in the field.
    menu2().textField->setText("abcde\tfgh");
    click(200, 147);
    driver().keyDown(lumigui::VirtualKey::Tab);
    endEntry();
    EXPECT_EQ(engineText(), "abcde");
}

TEST_F(TextEntry, ARedrawWhileTypingLeavesTheEntryAlone) {
    show(kScreenMenu, 1);
    startEntry();
    driver().typeText("Half typ");
    // The colour command's echo redraws the view in the middle of the entry.
    ASSERT_EQ(harness().plugin().sendValueChange(0x1003, 1.0), Steinberg::kResultOk);
    harness().editor().refreshDisplay();
    harness().tick();
    EXPECT_TRUE(menu2().textField->isEditing());
    EXPECT_EQ(menu2().textField->getEntryText(), "Half typ");
    driver().typeText("ed");
    endEntry();
    EXPECT_EQ(engineText(), "Half typed");
    EXPECT_EQ(menu2().textField->getText(), "Half typed");
}

TEST_F(TextEntry, EscapeKeepsTheOldText) {
    show(kScreenMenu, 1);
    startEntry();
    driver().typeText("Thrown away");
    driver().keyDown(lumigui::VirtualKey::Escape);
    EXPECT_EQ(engineText(), "Input Text");
}

TEST_F(TextEntry, ClosingTheEditorTakesTheEntry) {
    show(kScreenMenu, 1);
    startEntry();
    driver().typeText("Kept on close");
    harness().closeEditor();
    EXPECT_EQ(engineText(), "Kept on close");
}

TEST_F(TextEntry, OpeningADialogEndsTheEntryFirst) {
    installDialog();
    setenv("LUMIPANE_TEST_DIALOG_EXIT", "1", 1);
    show(kScreenMenu, 1);
    startEntry();
    driver().typeText("Before export");
    click(425, 148);
    EXPECT_EQ(engineText(), "Before export");
    EXPECT_TRUE(waitForDialogEnd());
}

// Right clicks over the text message view: strictly inside 9 < x < 434, 165 < y < 230
// they paste; nowhere do they reach the controls under them.
TEST_F(MenuViews, RightClickPastesOnlyStrictlyInsideTheHexArea) {
    show(kScreenMenu, 1);
    struct Case {
        double x, y;
        bool pastes;
    };
    const Case cases[] = {
        {100, 200, true},  {9.5, 165.5, true}, {433.5, 229.5, true}, {9, 200, false},
        {434, 200, false}, {100, 165, false},  {100, 230, false},    {100, 145, false},
        {24, 148, false},  {425, 148, false},  {440, 200, false},    {5, 238, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        clearSeen();
        click(c.x, c.y, lumigui::kRButton);
        const std::vector<Echo> expected =
            c.pastes ? std::vector<Echo>{{0x10001116, 0.0}} : std::vector<Echo>{};
        EXPECT_EQ(echoes(), expected);
        EXPECT_FALSE(menu2().textField->isEditing());
        EXPECT_EQ(harness().editor().getPendingFileTag(), 0);
    }
}

TEST_F(MenuViews, OnlyTheRightButtonAlonePastes) {
    show(kScreenMenu, 1);
    clearSeen();
    // With the left button held too it is the left button's click: the copy button's.
    click(100, 200, lumigui::kRButton | lumigui::kLButton);
    EXPECT_EQ(echoes(), (std::vector<Echo>{{0x1115, 0.0}}));
    clearSeen();
    click(100, 200, lumigui::kRButton | lumigui::kMButton);
    EXPECT_EQ(echoes(), std::vector<Echo>{});
    // A modifier key is not a button: still a paste.
    click(100, 200, lumigui::kRButton | lumigui::kShift);
    EXPECT_EQ(echoes(), (std::vector<Echo>{{0x10001116, 0.0}}));
    clearSeen();
    // The left button over the same place presses the copy button.
    click(100, 200);
    EXPECT_EQ(echoes(), (std::vector<Echo>{{0x1115, 0.0}}));
}

TEST_F(MenuViews, APasteWithNothingUsableChangesNothing) {
    // No desktop clipboard in this test: the paste reads nothing.
    show(kScreenMenu, 1);
    const std::string before = engine().textMessageHex;
    click(100, 200, lumigui::kRButton);
    EXPECT_STREQ(engine().messageText, "Input Text");
    EXPECT_EQ(std::string(engine().textMessageHex), before);
    EXPECT_EQ(menu2().textField->getText(), "Input Text");
}

} // namespace
} // namespace lumipane::test
