/*
 * Drives applyCommand with numeric tags against a new DisplayEngine and a MemoryClipboard, then
 * checks engine fields. The tests cover how configuration settings step and wrap, how the device
 * ID and edit page stay within the current sysex format's range, and how page commands rotate,
 * mirror, invert, clear and toggle the edit page's 16-bit rows. They also cover how screen
 * commands map a float value to sub-screen and page, and that clipboard commands answer even when
 * the clipboard fails, while unlisted tags return false and change nothing. The last tests fix
 * each Command's wire number, the file action read from a tag's group byte, and each command's
 * redraw flags and user-edit flag.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "ClipboardMemory.h"
#include "Commands.h"
#include "EngineTestFixtures.h"
#include "SysexCodec.h"

namespace lumipane {
namespace {

using testing::engineImage;
using testing::fillPagesWithPattern;

struct SettingSteps {
    const char* name;
    int32_t tag;
    std::function<int32_t(const DisplayEngine&)> field;
    std::vector<int32_t> afterEachPress; // from a new engine
};

TEST(Commands, ConfigurationSettingsStepAndWrap) {
    // Each list begins one press after the new-engine value, so the starting values are 7 for
    // display time, 12 for contrast and 0 for colour, bar type, peak mode and format; bar
    // animation starts on and toggles. Every list runs past its top value to show the wrap to 0:
    // 16 display times, contrasts and colours, 8 bar types, 4 peak modes, 2 formats.
    const std::vector<SettingSteps> table = {
        {"display time",
         tagOf(Command::DisplayTime),
         [](const DisplayEngine& e) { return e.displayTimeIndex; },
         {8, 9, 10, 11, 12, 13, 14, 15, 0, 1}},
        {"contrast",
         tagOf(Command::LcdContrast),
         [](const DisplayEngine& e) { return e.lcdContrast; },
         {13, 14, 15, 0, 1}},
        {"colour",
         tagOf(Command::LcdColor),
         [](const DisplayEngine& e) { return e.lcdColor; },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}},
        {"bar animation",
         tagOf(Command::BarAnimation),
         [](const DisplayEngine& e) { return e.levelMeterOn; },
         {0, 1, 0}},
        {"bar type",
         tagOf(Command::BarDisplayType),
         [](const DisplayEngine& e) { return e.levelMeterType; },
         {1, 2, 3, 4, 5, 6, 7, 0, 1}},
        {"peak mode",
         tagOf(Command::PeakHoldType),
         [](const DisplayEngine& e) { return e.peakMode; },
         {1, 2, 3, 0, 1}},
        {"format",
         tagOf(Command::SysexFormat),
         [](const DisplayEngine& e) { return int32_t(e.sysexFormat); },
         {1, 0, 1}},
    };
    for (const SettingSteps& setting : table) {
        DisplayEngine engine;
        MemoryClipboard clipboard;
        for (size_t press = 0; press < setting.afterEachPress.size(); ++press) {
            // Every press must be answered with true.
            EXPECT_TRUE(applyCommand(engine, clipboard, setting.tag, 1.0f)) << setting.name;
            EXPECT_EQ(setting.field(engine), setting.afterEachPress[press])
                << setting.name << " after press " << press + 1;
        }
    }
}

TEST(Commands, DisplayTimeFollowsTheIndex) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    // From the starting index 7, nine presses reach 16 and wrap to 0, where both display times are
    // zero.
    for (int press = 0; press < 9; ++press)
        applyCommand(engine, clipboard, tagOf(Command::DisplayTime), 1.0f);
    EXPECT_EQ(engine.displayTimeIndex, 0);
    EXPECT_EQ(engine.pageDisplayTime, 0.0f);
    EXPECT_EQ(engine.textDisplayTime, 0.0f);
    for (int press = 0; press < 15; ++press)
        applyCommand(engine, clipboard, tagOf(Command::DisplayTime), 1.0f);
    EXPECT_EQ(engine.displayTimeIndex, 15);
    // Compared bit for bit, so pageDisplayTime must be exactly the float product 15 ×
    // kDisplayTimeStep.
    EXPECT_EQ(std::bit_cast<uint32_t>(engine.pageDisplayTime),
              std::bit_cast<uint32_t>(15.0f * kDisplayTimeStep));
    EXPECT_EQ(engine.textDisplayTime, engine.pageDisplayTime);
}

TEST(Commands, DeviceIdCyclesWithinTheFormatRange) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    // In R-Format the device ID runs from -1 to 31: 31 wraps to -1 and -1 steps to 0.
    setDeviceId(engine, 31);
    applyCommand(engine, clipboard, tagOf(Command::DeviceId), 1.0f);
    EXPECT_EQ(engine.deviceId, -1);
    applyCommand(engine, clipboard, tagOf(Command::DeviceId), 1.0f);
    EXPECT_EQ(engine.deviceId, 0);

    // The format switch brings 16..31 to -1 ("Thuru"), and switching back keeps it.
    setDeviceId(engine, 20);
    applyCommand(engine, clipboard, tagOf(Command::SysexFormat), 1.0f);
    EXPECT_EQ(engine.sysexFormat, SysexFormat(1));
    EXPECT_EQ(engine.deviceId, -1);
    applyCommand(engine, clipboard, tagOf(Command::SysexFormat), 1.0f);
    EXPECT_EQ(engine.deviceId, -1);

    // The third switch returns to Y-Format, where 15 is the top, so one press wraps it to -1.
    applyCommand(engine, clipboard, tagOf(Command::SysexFormat), 1.0f);
    setDeviceId(engine, 15);
    applyCommand(engine, clipboard, tagOf(Command::DeviceId), 1.0f);
    EXPECT_EQ(engine.deviceId, -1);
}

TEST(Commands, FormatSwitchRebuildsBothMessages) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    applyCommand(engine, clipboard, tagOf(Command::SysexFormat), 1.0f);
    // The Y-Format text message sits at address 06 00 00 with no checksum before F7; the page
    // message starts at 07 00 00.
    EXPECT_STREQ(engine.textMessageHex, "F0 43 10 4C 06 00 00 49 6E 70 75 74 20 54 65 78 74 F7");
    EXPECT_EQ(std::string(engine.pageMessageHex).substr(0, 21), "F0 43 10 4C 07 00 00 ");
}

TEST(Commands, PeakModeRestartsThePeakMarks) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    // Four presses walk peak modes 1, 2, 3 and back to 0. Each press must clear every channel's
    // timer and event flag, and set the held level to 1.2 in mode 3 and to 0 otherwise.
    for (int mode = 1; mode <= 4; ++mode) {
        for (int c = 0; c < kChannelCount; ++c) {
            engine.peakHoldTimers[c] = 0.5f;
            engine.channelEventFlags[c] = 1;
            engine.peakLevels[c] = 0.3f;
        }
        applyCommand(engine, clipboard, tagOf(Command::PeakHoldType), 1.0f);
        const float expectedLevel = engine.peakMode == 3 ? 1.2f : 0.0f;
        for (int c = 0; c < kChannelCount; ++c) {
            EXPECT_EQ(engine.peakHoldTimers[c], 0.0f);
            EXPECT_EQ(engine.channelEventFlags[c], 0);
            EXPECT_EQ(engine.peakLevels[c], expectedLevel) << "mode " << engine.peakMode;
        }
    }
}

TEST(Commands, UnlistedItemsAreIgnoredAndNotAnswered) {
    // 0x1009 is one past the eight setting tags 0x1001..0x1008, and the last entry adds the
    // control bit. The valid clipboard message, open editor and filled pages give a wrongly
    // handled tag something to change.
    const int32_t unlisted[] = {0x1000, 0x1009, 0x10FF, 0x1101, 0x1111, 0x1117,
                                0x3000, 0x3009, 0x300A, 0x300C, 0x3020, 0x3023,
                                0x4001, 0x5001, 0x0000, 0x7FFF, 0x9100, kControlTagBit | 0x1009};
    for (const int32_t tag : unlisted) {
        DisplayEngine engine;
        MemoryClipboard clipboard;
        clipboard.placeText("F0 41 10 45 12 10 00 00 48 69 00 F7");
        engine.editorOpen = true;
        fillPagesWithPattern(engine);
        const auto before = engineImage(engine);
        EXPECT_FALSE(applyCommand(engine, clipboard, tag, 1.0f)) << std::hex << tag;
        EXPECT_EQ(engineImage(engine), before) << std::hex << tag;
    }
}

TEST(Commands, UnlistedScreenItemsAreAnsweredWithoutChange) {
    // Tags in the 0x80xx screen group still return true and change nothing, even 0x8080, which
    // names DisplayModeMenu.
    for (const int32_t tag : {0x8005, 0x8007, 0x8080, 0x80FF}) {
        DisplayEngine engine;
        MemoryClipboard clipboard;
        const auto before = engineImage(engine);
        EXPECT_TRUE(applyCommand(engine, clipboard, tag, 1.0f)) << std::hex << tag;
        EXPECT_EQ(engineImage(engine), before) << std::hex << tag;
    }
}

struct RowCase {
    const char* name;
    int32_t tag;
    std::vector<uint32_t> rowsIn;  // rows 0.. of the edit page; the rest 0
    std::vector<uint32_t> rowsOut; // all 16 rows
};

// Pads a row list with zero rows to kPageRows, so table rows need list only the rows that matter.
std::vector<uint32_t> sixteen(std::vector<uint32_t> rows) {
    rows.resize(kPageRows, 0);
    return rows;
}

TEST(Commands, PageOperationsTransformTheEditPage) {
    // Bit 15 is column 0, so scroll left moves each bit one place toward bit 15 and wraps bit 15
    // to bit 0: 4001 becomes 8002, 8000 becomes 0001. Mirror reverses each row's 16 bits (1234 to
    // 2C48). Invert flips all 16 rows, zero rows too. Scroll up and down rotate rows, carrying row
    // 0 to row 15 and back. Flip swaps row i with row 15 − i.
    const std::vector<RowCase> table = {
        {"scroll left",
         tagOf(Command::ScrollLeft),
         {0x8000, 0x4001, 0xFFFF},
         {0x0001, 0x8002, 0xFFFF}},
        {"scroll right",
         tagOf(Command::ScrollRight),
         {0x0001, 0x8002, 0xFFFF},
         {0x8000, 0x4001, 0xFFFF}},
        {"mirror", tagOf(Command::Mirror), {0x8001, 0xC000, 0x1234}, {0x8001, 0x0003, 0x2C48}},
        {"invert",
         tagOf(Command::Invert),
         {0x0000, 0xF0F0},
         {0xFFFF, 0x0F0F, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
          0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
        {"clear", tagOf(Command::Clear), {0xFFFF, 0x1234}, {}},
        {"scroll up",
         tagOf(Command::ScrollUp),
         {0x1111, 0x2222, 0x3333},
         {0x2222, 0x3333, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1111}},
        {"scroll down",
         tagOf(Command::ScrollDown),
         {0x1111, 0x2222, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF00F},
         {0xF00F, 0x1111, 0x2222}},
        {"flip",
         tagOf(Command::Flip),
         {0x1111, 0x2222, 0, 0, 0, 0, 0, 0x8888, 0x9999},
         {0, 0, 0, 0, 0, 0, 0, 0x9999, 0x8888, 0, 0, 0, 0, 0, 0x2222, 0x1111}},
    };
    for (const RowCase& c : table) {
        DisplayEngine engine;
        MemoryClipboard clipboard;
        fillPagesWithPattern(engine);
        engine.editPage = 3;
        const std::vector<uint32_t> in = sixteen(c.rowsIn);
        std::copy(in.begin(), in.end(), engine.dotPages[3]);
        uint32_t otherPages[kPageCount][kPageRows];
        // A copy of all pages before the command; every page but 3 must match it afterwards.
        std::memcpy(otherPages, engine.dotPages, sizeof otherPages);

        EXPECT_TRUE(applyCommand(engine, clipboard, c.tag, 1.0f)) << c.name;
        EXPECT_EQ(std::vector<uint32_t>(engine.dotPages[3], engine.dotPages[3] + kPageRows),
                  sixteen(c.rowsOut))
            << c.name;
        for (int page = 0; page < kPageCount; ++page) {
            if (page == 3)
                continue;
            EXPECT_EQ(std::memcmp(engine.dotPages[page], otherPages[page], sizeof otherPages[0]), 0)
                << c.name << " touched page " << page;
        }
    }
}

TEST(Commands, PageOperationsUndoEachOther) {
    const std::pair<int32_t, int32_t> pairs[] = {
        {tagOf(Command::ScrollLeft), tagOf(Command::ScrollRight)},
        {tagOf(Command::ScrollUp), tagOf(Command::ScrollDown)},
        {tagOf(Command::Invert), tagOf(Command::Invert)},
        {tagOf(Command::Mirror), tagOf(Command::Mirror)},
        {tagOf(Command::Flip), tagOf(Command::Flip)}};
    for (const auto& [first, second] : pairs) {
        DisplayEngine engine;
        MemoryClipboard clipboard;
        fillPagesWithPattern(engine);
        // The first command of each pair must change the image and the second must restore it
        // exactly, which also needs page 7's pattern to differ from its own mirror and flip.
        engine.editPage = 7;
        const auto before = engineImage(engine);
        applyCommand(engine, clipboard, first, 1.0f);
        EXPECT_NE(engineImage(engine), before) << std::hex << first;
        applyCommand(engine, clipboard, second, 1.0f);
        EXPECT_EQ(engineImage(engine), before) << std::hex << first;
    }
}

TEST(Commands, DotTagsInvertOneDot) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    engine.editPage = 4;
    // A dot tag's low byte is the row nibble then the column nibble: F0 is row 15, column 0, the
    // 8000H bit. A value of 0.0 still toggles, and the control bit does not change the meaning.
    EXPECT_TRUE(applyCommand(engine, clipboard, 0x31F0, 0.0f));
    EXPECT_EQ(engine.dotPages[4][15], 0x8000u); // bottom-left
    EXPECT_TRUE(applyCommand(engine, clipboard, kControlTagBit | 0x310F, 0.0f));
    EXPECT_EQ(engine.dotPages[4][0], 0x0001u); // top-right
    // A second press on the same dot clears it, and page 0 stays untouched since editPage is 4.
    applyCommand(engine, clipboard, 0x31F0, 0.0f);
    EXPECT_EQ(engine.dotPages[4][15], 0u);
    EXPECT_EQ(engine.dotPages[0][0], 0u);
}

TEST(Commands, PageEditsReencodeOnlyWhileTheEditorIsOpen) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    const std::string defaultHex = engine.pageMessageHex;
    // With the editor closed the dot still toggles, but pageMessageHex keeps its old text; the
    // later re-encode therefore holds column 0 as well as column 1.
    applyCommand(engine, clipboard, 0x3100, 0.0f);
    EXPECT_EQ(std::string(engine.pageMessageHex), defaultHex);

    engine.editorOpen = true;
    applyCommand(engine, clipboard, 0x3101, 0.0f);
    // Row 0 now has columns 0 and 1 lit: byte 8 = 18H.
    EXPECT_EQ(std::string(engine.pageMessageHex).substr(0, 27), "F0 41 10 45 12 10 01 00 18 ");
    // pageMessage holds the raw bytes behind the hex string; index 8 is the first data byte after
    // F0 and seven header bytes.
    EXPECT_EQ(engine.pageMessage[8], 0x18);
}

TEST(Commands, NextPageWrapsInRFormatAndStaysAtZeroInYFormat) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    // R-Format has ten pages: 8 steps to 9, 9 wraps to 0, and an out-of-range -4 lands on 9.
    engine.editPage = 8;
    applyCommand(engine, clipboard, tagOf(Command::NextPage), 1.0f);
    EXPECT_EQ(engine.editPage, 9);
    applyCommand(engine, clipboard, tagOf(Command::NextPage), 1.0f);
    EXPECT_EQ(engine.editPage, 0);
    engine.editPage = -4;
    applyCommand(engine, clipboard, tagOf(Command::NextPage), 1.0f);
    EXPECT_EQ(engine.editPage, 9);

    engine.sysexFormat = SysexFormat::YFormat;
    // In Y-Format each of these commands sets the edit page to 0, whatever page it held.
    for (const int32_t tag :
         {tagOf(Command::NextPage), tagOf(Command::ShowEditor), tagOf(Command::ShowEditorPage)}) {
        engine.editPage = 6;
        engine.uiScreen = kScreenEditor;
        applyCommand(engine, clipboard, tag, 1.0f);
        EXPECT_EQ(engine.editPage, 0) << std::hex << tag;
    }
}

struct ScreenCase {
    const char* name;
    int32_t tag;
    float value;
    int32_t screenBefore;
    int32_t editPageBefore;
    int32_t screen;
    int32_t subScreen;
    int32_t editPage;
};

TEST(Commands, ScreenCommandsSetScreenAndEditPage) {
    // uiSubScreen is preset to 1, so an expected 0 shows it was reset. Value 1/15 gives sub-screen
    // 1 and 0 gives 0. ShowEditor keeps a page already in 0..9 and holds others to that range (14
    // to 9, -2 to 0). ShowEditorPage maps its value onto pages 0..9: 1.0 and above give 9, 0.5 and
    // 4/9 give 4, and below 0 or NaN give 0.
    const ScreenCase table[] = {
        {"credit", tagOf(Command::ShowCredit), 1.0f, kScreenMain, 2, kScreenCredit, 0, 2},
        {"main view 2", tagOf(Command::ShowMain), 1.0f / 15.0f, kScreenCredit, 2, kScreenMain, 1,
         2},
        {"main view 1", tagOf(Command::ShowMain), 0.0f, kScreenMenu, 2, kScreenMain, 0, 2},
        {"menu view 2", tagOf(Command::ShowMenu), 1.0f / 15.0f, kScreenMain, 2, kScreenMenu, 1, 2},
        {"edit from main keeps page", tagOf(Command::ShowEditor), 0.0f, kScreenMain, 5,
         kScreenEditor, 0, 5},
        {"edit from menu holds page", tagOf(Command::ShowEditor), 0.0f, kScreenMenu, 14,
         kScreenEditor, 0, 9},
        {"edit from menu holds negative", tagOf(Command::ShowEditor), 0.0f, kScreenMenu, -2,
         kScreenEditor, 0, 0},
        // Another view of the instance may be on the editor: the view asking is not.
        {"edit while on the editor keeps page", tagOf(Command::ShowEditor), 0.0f, kScreenEditor, 5,
         kScreenEditor, 0, 5},
        {"edit while on the editor holds page", tagOf(Command::ShowEditor), 0.0f, kScreenEditor, 12,
         kScreenEditor, 0, 9},
        {"page menu 10", tagOf(Command::ShowEditorPage), 1.0f, kScreenMain, 0, kScreenEditor, 0, 9},
        {"page menu half", tagOf(Command::ShowEditorPage), 0.5f, kScreenMain, 0, kScreenEditor, 0,
         4},
        {"page menu 4/9", tagOf(Command::ShowEditorPage), 4.0f / 9.0f, kScreenMenu, 0,
         kScreenEditor, 0, 4},
        {"page menu far above", tagOf(Command::ShowEditorPage), 1e30f, kScreenMain, 0,
         kScreenEditor, 0, 9},
        {"page menu below", tagOf(Command::ShowEditorPage), -1.0f, kScreenMain, 3, kScreenEditor, 0,
         0},
        {"page menu NaN", tagOf(Command::ShowEditorPage), std::numeric_limits<float>::quiet_NaN(),
         kScreenMain, 3, kScreenEditor, 0, 0},
    };
    for (const ScreenCase& c : table) {
        DisplayEngine engine;
        MemoryClipboard clipboard;
        engine.uiScreen = c.screenBefore;
        engine.uiSubScreen = 1;
        engine.editPage = c.editPageBefore;
        EXPECT_TRUE(applyCommand(engine, clipboard, c.tag, c.value)) << c.name;
        EXPECT_EQ(engine.uiScreen, c.screen) << c.name;
        EXPECT_EQ(engine.uiSubScreen, c.subScreen) << c.name;
        EXPECT_EQ(engine.editPage, c.editPage) << c.name;
    }
}

TEST(Commands, EditorScreenCommandsReencodeTheNewPage) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    engine.editorOpen = true;
    applyCommand(engine, clipboard, tagOf(Command::ShowEditorPage), 1.0f);
    // Page 9 starts at 05 40, which fits 64 data bytes per page from 01 00: 9 × 64 = 576 = 4 × 128
    // + 64, and 01 00 plus 04 40 is 05 40.
    EXPECT_EQ(std::string(engine.pageMessageHex).substr(0, 24), "F0 41 10 45 12 10 05 40 ");
}

TEST(Commands, SubScreenOfHugeValuesSaturatesInsteadOfOverflowing) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    // The sub-screen clamps to the int32_t range: 1e30 gives the maximum and -1e30 the minimum.
    applyCommand(engine, clipboard, tagOf(Command::ShowMain), 1e30f);
    EXPECT_EQ(engine.uiSubScreen, std::numeric_limits<int32_t>::max());
    applyCommand(engine, clipboard, tagOf(Command::ShowMenu), -1e30f);
    EXPECT_EQ(engine.uiSubScreen, std::numeric_limits<int32_t>::min());
}

TEST(Commands, ClipboardCommandsCopyAndPasteWithOrWithoutBit28) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    engine.editorOpen = true;
    std::strcpy(engine.messageText, "Copied");
    EXPECT_TRUE(applyCommand(engine, clipboard, tagOf(Command::CopyTextMessage), 0.0f));
    EXPECT_EQ(clipboard.text, engine.textMessageHex);
    // The six letters of Copied follow the 24 characters of the eight header bytes, and 17
    // characters cover six bytes with their spaces.
    EXPECT_EQ(clipboard.text.substr(24, 17), "43 6F 70 69 65 64");

    clipboard.placeText("F0 41 10 45 12 10 00 00 48 69 00 F7");
    // kControlTagBit is bit 28, 10000000H, and the paste works the same with it set.
    EXPECT_TRUE(
        applyCommand(engine, clipboard, kControlTagBit | tagOf(Command::PasteTextMessage), 0.0f));
    EXPECT_STREQ(engine.messageText, "Hi");

    // With the editor open, the copy re-encodes row 0 as 8000H, so pasting after the dot is
    // cleared brings it back.
    engine.dotPages[0][0] = 0x8000;
    EXPECT_TRUE(applyCommand(engine, clipboard, tagOf(Command::CopyPageMessage), 0.0f));
    EXPECT_EQ(clipboard.text, engine.pageMessageHex);
    engine.dotPages[0][0] = 0;
    EXPECT_TRUE(
        applyCommand(engine, clipboard, kControlTagBit | tagOf(Command::PastePageMessage), 0.0f));
    EXPECT_EQ(engine.dotPages[0][0], 0x8000u);
}

TEST(Commands, ClipboardCommandsAreAnsweredWhenTheClipboardFails) {
    for (const int32_t tag : {tagOf(Command::CopyTextMessage), tagOf(Command::PasteTextMessage),
                              tagOf(Command::CopyPageMessage), tagOf(Command::PastePageMessage)}) {
        DisplayEngine engine;
        MemoryClipboard clipboard;
        clipboard.unavailable = true;
        const auto before = engineImage(engine);
        // A failing clipboard still gets true and leaves the engine unchanged; isClipboardCommand
        // also ignores the control bit.
        EXPECT_TRUE(applyCommand(engine, clipboard, tag, 0.0f)) << std::hex << tag;
        EXPECT_EQ(engineImage(engine), before) << std::hex << tag;
        EXPECT_TRUE(isClipboardCommand(tag | kControlTagBit));
    }
    EXPECT_FALSE(isClipboardCommand(tagOf(Command::Clear)));
}

TEST(Commands, PageCommandsNeverIndexOutsideThePages) {
    // -1, kPageCount and 1000 all lie outside the pages; each page command and the last dot tag
    // must return true and change nothing.
    for (const int32_t stray : {-1, kPageCount, 1000}) {
        DisplayEngine engine;
        MemoryClipboard clipboard;
        engine.editPage = stray;
        const auto before = engineImage(engine);
        for (const int32_t tag :
             {tagOf(Command::ScrollLeft), tagOf(Command::ScrollUp), tagOf(Command::ScrollDown),
              tagOf(Command::Flip), tagOf(Command::Clear), int32_t(0x31FF)})
            EXPECT_TRUE(applyCommand(engine, clipboard, tag, 1.0f));
        EXPECT_EQ(engineImage(engine), before);
    }
}

// The numbers are the wire format between editor and processor: each name keeps its
// number, and a number reads back as its name with or without the control bit.
TEST(Commands, EachNameIsItsWireNumber) {
    const std::pair<Command, int32_t> names[] = {
        {Command::DisplayTime, 0x1001},
        {Command::SysexFormat, 0x1008},
        {Command::TextMessageCell, 0x1101},
        {Command::TextEntry, 0x1102},
        {Command::ImportTextMessage, 0x1111},
        {Command::ExportTextMessage, 0x1112},
        {Command::CopyTextMessage, 0x1115},
        {Command::PasteTextMessage, 0x1116},
        {Command::TextLineCell, 0x2400},
        {Command::ScrollLeft, 0x3001},
        {Command::Clear, 0x3008},
        {Command::ImportPage, 0x3009},
        {Command::ExportPage, 0x300A},
        {Command::NextPage, 0x300B},
        {Command::CopyPageMessage, 0x3021},
        {Command::PastePageMessage, 0x3022},
        {Command::FirstDot, 0x3100},
        {Command::LastDot, 0x31FF},
        {Command::LeaveCredit, 0x5001},
        {Command::ShowCredit, 0x8000},
        {Command::ShowMain, 0x8001},
        {Command::ShowMenu, 0x8002},
        {Command::ShowEditor, 0x8003},
        {Command::ShowEditorPage, 0x8004},
        {Command::DisplayModeMenu, 0x8080},
        {Command::ScreenMenu, 0x8090},
        {Command::PageMenu, 0x80A0},
    };
    for (const auto& [command, number] : names) {
        EXPECT_EQ(tagOf(command), number);
        EXPECT_EQ(controlTag(command), 0x10000000 | number);
        EXPECT_EQ(commandOf(controlTag(command)), command);
        EXPECT_EQ(commandOf(number), command);
    }
    // The eight setting tags run consecutively from 0x1001 in kSettingCommands order.
    for (int32_t setting = 0; setting < 8; ++setting)
        EXPECT_EQ(tagOf(kSettingCommands[setting]), 0x1001 + setting);
    // dotCommand(F0) is 31F0; LastDot counts as a dot and PastePageMessage does not.
    EXPECT_EQ(dotCommand(0xF0), Command(0x31F0));
    EXPECT_TRUE(isDot(Command::LastDot));
    EXPECT_FALSE(isDot(Command::PastePageMessage));
}

TEST(Commands, AFileTagNamesItsActionByItsGroupByte) {
    // The tag's second byte picks the action and the low byte is ignored: 11 imports a page, 12
    // imports text, and 91, 92 and 93 export a page, text, and a page with showing. The control
    // bit is ignored too, while 13, 94, 30, zero and -1 name no action.
    const std::pair<int32_t, std::optional<FileAction>> tags[] = {
        {0x1100, FileAction::ImportPage},
        {0x1155, FileAction::ImportPage},
        {0x1200, FileAction::ImportText},
        {0x9100, FileAction::ExportPage},
        {0x9155, FileAction::ExportPage},
        {0x9200, FileAction::ExportText},
        {0x9300, FileAction::ExportPageAndShow},
        {0x10009200, FileAction::ExportText},
        {0, std::nullopt},
        {0x1300, std::nullopt},
        {0x3000, std::nullopt},
        {0x9400, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& [tag, action] : tags)
        EXPECT_EQ(fileActionOf(tag), action) << std::hex << tag;
    EXPECT_TRUE(isImport(FileAction::ImportText));
    EXPECT_FALSE(isImport(FileAction::ExportPageAndShow));
}

// What an open editor redraws on each answer, and which commands are the user's work.
TEST(Commands, EachCommandSaysWhatItRedrawsAndWhetherItIsTheUsersWork) {
    // The refresh constants are bit flags, combined with | in the expected values.
    constexpr uint8_t kView = kRefreshView, kMenu = kRefreshPageMenu, kLight = kRefreshBacklight;
    struct Row {
        Command command;
        uint8_t refresh;
        bool userEdit;
    };
    // Settings, pastes, page transforms and dot toggles are user edits; copies, text entry,
    // imports, navigation and screen changes are not. Commands that change the format, page or
    // screen also redraw the page menu, and the colour also redraws the backlight. Copy page,
    // 0x3023, 0x8005, 0x4001 and PageMenu redraw nothing.
    const Row rows[] = {
        {Command::DisplayTime, kView, true},
        {Command::LcdColor, kLight | kView, true},
        {Command::SysexFormat, kView | kMenu, true},
        {Command::TextEntry, kView, false},
        {Command::CopyTextMessage, kView, false},
        {Command::PasteTextMessage, kView, true},
        {Command(0x1117), kView, false},
        {Command::Mirror, kView, true},
        {Command::Clear, kView, true},
        {Command::ImportPage, kView, false},
        {Command::NextPage, kView | kMenu, false},
        {Command::CopyPageMessage, kRefreshNothing, false},
        {Command::PastePageMessage, kView, true},
        {Command(0x3023), kRefreshNothing, false},
        {dotCommand(0x37), kView, true},
        {Command::LeaveCredit, kView | kMenu, false},
        {Command::ShowCredit, kView | kMenu, false},
        {Command::ShowEditor, kView | kMenu, false},
        {Command::ShowEditorPage, kView | kMenu, false},
        {Command(0x8005), kRefreshNothing, false},
        {Command::PageMenu, kRefreshNothing, false},
        {Command(0x4001), kRefreshNothing, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(refreshOf(row.command), row.refresh) << std::hex << tagOf(row.command);
        EXPECT_EQ(isUserEdit(row.command), row.userEdit) << std::hex << tagOf(row.command);
    }
}

} // namespace
} // namespace lumipane
