#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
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
    const std::vector<SettingSteps> table = {
        {"display time",
         kTagDisplayTime,
         [](const DisplayEngine& e) { return e.displayTimeIndex; },
         {8, 9, 10, 11, 12, 13, 14, 15, 0, 1}},
        {"contrast",
         kTagLcdContrast,
         [](const DisplayEngine& e) { return e.lcdContrast; },
         {13, 14, 15, 0, 1}},
        {"colour",
         kTagLcdColor,
         [](const DisplayEngine& e) { return e.lcdColor; },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}},
        {"bar animation",
         kTagBarAnimation,
         [](const DisplayEngine& e) { return e.levelMeterOn; },
         {0, 1, 0}},
        {"bar type",
         kTagBarDisplayType,
         [](const DisplayEngine& e) { return e.levelMeterType; },
         {1, 2, 3, 4, 5, 6, 7, 0, 1}},
        {"peak mode",
         kTagPeakHoldType,
         [](const DisplayEngine& e) { return e.peakMode; },
         {1, 2, 3, 0, 1}},
        {"format",
         kTagSysexFormat,
         [](const DisplayEngine& e) { return e.sysexFormat; },
         {1, 0, 1}},
    };
    for (const SettingSteps& setting : table) {
        DisplayEngine engine;
        MemoryClipboard clipboard;
        for (size_t press = 0; press < setting.afterEachPress.size(); ++press) {
            EXPECT_TRUE(applyCommand(engine, clipboard, setting.tag, 1.0f)) << setting.name;
            EXPECT_EQ(setting.field(engine), setting.afterEachPress[press])
                << setting.name << " after press " << press + 1;
        }
    }
}

TEST(Commands, DisplayTimeFollowsTheIndex) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    for (int press = 0; press < 9; ++press)
        applyCommand(engine, clipboard, kTagDisplayTime, 1.0f);
    EXPECT_EQ(engine.displayTimeIndex, 0);
    EXPECT_EQ(engine.pageDisplayTime, 0.0f);
    EXPECT_EQ(engine.textDisplayTime, 0.0f);
    for (int press = 0; press < 15; ++press)
        applyCommand(engine, clipboard, kTagDisplayTime, 1.0f);
    EXPECT_EQ(engine.displayTimeIndex, 15);
    EXPECT_EQ(std::bit_cast<uint32_t>(engine.pageDisplayTime),
              std::bit_cast<uint32_t>(15.0f * kDisplayTimeStep));
    EXPECT_EQ(engine.textDisplayTime, engine.pageDisplayTime);
}

TEST(Commands, DeviceIdCyclesWithinTheFormatRange) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    setDeviceId(engine, 31);
    applyCommand(engine, clipboard, kTagDeviceId, 1.0f);
    EXPECT_EQ(engine.deviceId, -1);
    applyCommand(engine, clipboard, kTagDeviceId, 1.0f);
    EXPECT_EQ(engine.deviceId, 0);

    // The format switch brings 16..31 to -1 ("Thuru"), and switching back keeps it.
    setDeviceId(engine, 20);
    applyCommand(engine, clipboard, kTagSysexFormat, 1.0f);
    EXPECT_EQ(engine.sysexFormat, 1);
    EXPECT_EQ(engine.deviceId, -1);
    applyCommand(engine, clipboard, kTagSysexFormat, 1.0f);
    EXPECT_EQ(engine.deviceId, -1);

    applyCommand(engine, clipboard, kTagSysexFormat, 1.0f);
    setDeviceId(engine, 15);
    applyCommand(engine, clipboard, kTagDeviceId, 1.0f);
    EXPECT_EQ(engine.deviceId, -1);
}

TEST(Commands, FormatSwitchRebuildsBothMessages) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    applyCommand(engine, clipboard, kTagSysexFormat, 1.0f);
    EXPECT_STREQ(engine.textMessageHex, "F0 43 10 4C 06 00 00 49 6E 70 75 74 20 54 65 78 74 F7");
    EXPECT_EQ(std::string(engine.pageMessageHex).substr(0, 21), "F0 43 10 4C 07 00 00 ");
}

TEST(Commands, PeakModeRestartsThePeakMarks) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    for (int mode = 1; mode <= 4; ++mode) {
        for (int c = 0; c < kChannelCount; ++c) {
            engine.peakHoldTimers[c] = 0.5f;
            engine.channelEventFlags[c] = 1;
            engine.peakLevels[c] = 0.3f;
        }
        applyCommand(engine, clipboard, kTagPeakHoldType, 1.0f);
        const float expectedLevel = engine.peakMode == 3 ? 1.2f : 0.0f;
        for (int c = 0; c < kChannelCount; ++c) {
            EXPECT_EQ(engine.peakHoldTimers[c], 0.0f);
            EXPECT_EQ(engine.channelEventFlags[c], 0);
            EXPECT_EQ(engine.peakLevels[c], expectedLevel) << "mode " << engine.peakMode;
        }
    }
}

TEST(Commands, UnlistedItemsAreIgnoredAndNotAnswered) {
    const int32_t unlisted[] = {0x1000, 0x1009, 0x10FF, 0x1101, 0x1111, 0x1117,
                                0x3000, 0x3009, 0x300A, 0x300C, 0x3020, 0x3023,
                                0x4001, 0x5001, 0x0000, 0x7FFF, 0x9100, kControlTagFlag | 0x1009};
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

std::vector<uint32_t> sixteen(std::vector<uint32_t> rows) {
    rows.resize(kPageRows, 0);
    return rows;
}

TEST(Commands, PageOperationsTransformTheEditPage) {
    const std::vector<RowCase> table = {
        {"scroll left", kTagScrollLeft, {0x8000, 0x4001, 0xFFFF}, {0x0001, 0x8002, 0xFFFF}},
        {"scroll right", kTagScrollRight, {0x0001, 0x8002, 0xFFFF}, {0x8000, 0x4001, 0xFFFF}},
        {"mirror", kTagMirror, {0x8001, 0xC000, 0x1234}, {0x8001, 0x0003, 0x2C48}},
        {"invert", kTagInvert, {0x0000, 0xF0F0},
         {0xFFFF, 0x0F0F, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
          0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
        {"clear", kTagClear, {0xFFFF, 0x1234}, {}},
        {"scroll up",
         kTagScrollUp,
         {0x1111, 0x2222, 0x3333},
         {0x2222, 0x3333, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1111}},
        {"scroll down",
         kTagScrollDown,
         {0x1111, 0x2222, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF00F},
         {0xF00F, 0x1111, 0x2222}},
        {"flip",
         kTagFlip,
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
    const std::pair<int32_t, int32_t> pairs[] = {{kTagScrollLeft, kTagScrollRight},
                                                 {kTagScrollUp, kTagScrollDown},
                                                 {kTagInvert, kTagInvert},
                                                 {kTagMirror, kTagMirror},
                                                 {kTagFlip, kTagFlip}};
    for (const auto& [first, second] : pairs) {
        DisplayEngine engine;
        MemoryClipboard clipboard;
        fillPagesWithPattern(engine);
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
    EXPECT_TRUE(applyCommand(engine, clipboard, 0x31F0, 0.0f));
    EXPECT_EQ(engine.dotPages[4][15], 0x8000u); // bottom-left
    EXPECT_TRUE(applyCommand(engine, clipboard, kControlTagFlag | 0x310F, 0.0f));
    EXPECT_EQ(engine.dotPages[4][0], 0x0001u); // top-right
    applyCommand(engine, clipboard, 0x31F0, 0.0f);
    EXPECT_EQ(engine.dotPages[4][15], 0u);
    EXPECT_EQ(engine.dotPages[0][0], 0u);
}

TEST(Commands, PageEditsReencodeOnlyWhileTheEditorIsOpen) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    const std::string defaultHex = engine.pageMessageHex;
    applyCommand(engine, clipboard, 0x3100, 0.0f);
    EXPECT_EQ(std::string(engine.pageMessageHex), defaultHex);

    engine.editorOpen = true;
    applyCommand(engine, clipboard, 0x3101, 0.0f);
    // Row 0 now has columns 0 and 1 lit: byte 8 = 18H.
    EXPECT_EQ(std::string(engine.pageMessageHex).substr(0, 27), "F0 41 10 45 12 10 01 00 18 ");
    EXPECT_EQ(engine.pageMessage[8], 0x18);
}

TEST(Commands, NextPageWrapsInRFormatAndStaysAtZeroInYFormat) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    engine.editPage = 8;
    applyCommand(engine, clipboard, kTagNextPage, 1.0f);
    EXPECT_EQ(engine.editPage, 9);
    applyCommand(engine, clipboard, kTagNextPage, 1.0f);
    EXPECT_EQ(engine.editPage, 0);
    engine.editPage = -4;
    applyCommand(engine, clipboard, kTagNextPage, 1.0f);
    EXPECT_EQ(engine.editPage, 9);

    engine.sysexFormat = 1;
    for (const int32_t tag : {kTagNextPage, kTagShowEditor, kTagShowEditorPage}) {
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
    const ScreenCase table[] = {
        {"credit", kTagShowCredit, 1.0f, kScreenMain, 2, kScreenCredit, 0, 2},
        {"main view 2", kTagShowMain, 1.0f / 15.0f, kScreenCredit, 2, kScreenMain, 1, 2},
        {"main view 1", kTagShowMain, 0.0f, kScreenMenu, 2, kScreenMain, 0, 2},
        {"menu view 2", kTagShowMenu, 1.0f / 15.0f, kScreenMain, 2, kScreenMenu, 1, 2},
        {"edit from main keeps page", kTagShowEditor, 0.0f, kScreenMain, 5, kScreenEditor, 0, 5},
        {"edit from menu holds page", kTagShowEditor, 0.0f, kScreenMenu, 14, kScreenEditor, 0, 9},
        {"edit from menu holds negative", kTagShowEditor, 0.0f, kScreenMenu, -2, kScreenEditor, 0,
         0},
        {"edit again advances", kTagShowEditor, 0.0f, kScreenEditor, 5, kScreenEditor, 0, 6},
        {"edit again wraps", kTagShowEditor, 0.0f, kScreenEditor, 9, kScreenEditor, 0, 0},
        {"page menu 10", kTagShowEditorPage, 1.0f, kScreenMain, 0, kScreenEditor, 0, 9},
        {"page menu half", kTagShowEditorPage, 0.5f, kScreenMain, 0, kScreenEditor, 0, 4},
        {"page menu 4/9", kTagShowEditorPage, 4.0f / 9.0f, kScreenMenu, 0, kScreenEditor, 0, 4},
        {"page menu far above", kTagShowEditorPage, 1e30f, kScreenMain, 0, kScreenEditor, 0, 9},
        {"page menu below", kTagShowEditorPage, -1.0f, kScreenMain, 3, kScreenEditor, 0, 0},
        {"page menu NaN", kTagShowEditorPage, std::numeric_limits<float>::quiet_NaN(), kScreenMain,
         3, kScreenEditor, 0, 0},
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
    applyCommand(engine, clipboard, kTagShowEditorPage, 1.0f);
    EXPECT_EQ(std::string(engine.pageMessageHex).substr(0, 24), "F0 41 10 45 12 10 05 40 ");
}

TEST(Commands, SubScreenOfHugeValuesSaturatesInsteadOfOverflowing) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    applyCommand(engine, clipboard, kTagShowMain, 1e30f);
    EXPECT_EQ(engine.uiSubScreen, std::numeric_limits<int32_t>::max());
    applyCommand(engine, clipboard, kTagShowMenu, -1e30f);
    EXPECT_EQ(engine.uiSubScreen, std::numeric_limits<int32_t>::min());
}

TEST(Commands, ClipboardCommandsCopyAndPasteWithOrWithoutBit28) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    engine.editorOpen = true;
    std::strcpy(engine.messageText, "Copied");
    EXPECT_TRUE(applyCommand(engine, clipboard, kTagCopyTextMessage, 0.0f));
    EXPECT_EQ(clipboard.text, engine.textMessageHex);
    EXPECT_EQ(clipboard.text.substr(24, 17), "43 6F 70 69 65 64");

    clipboard.placeText("F0 41 10 45 12 10 00 00 48 69 00 F7");
    EXPECT_TRUE(applyCommand(engine, clipboard, kControlTagFlag | kTagPasteTextMessage, 0.0f));
    EXPECT_STREQ(engine.messageText, "Hi");

    engine.dotPages[0][0] = 0x8000;
    EXPECT_TRUE(applyCommand(engine, clipboard, kTagCopyPageMessage, 0.0f));
    EXPECT_EQ(clipboard.text, engine.pageMessageHex);
    engine.dotPages[0][0] = 0;
    EXPECT_TRUE(applyCommand(engine, clipboard, kControlTagFlag | kTagPastePageMessage, 0.0f));
    EXPECT_EQ(engine.dotPages[0][0], 0x8000u);
}

TEST(Commands, ClipboardCommandsAreAnsweredWhenTheClipboardFails) {
    for (const int32_t tag :
         {kTagCopyTextMessage, kTagPasteTextMessage, kTagCopyPageMessage, kTagPastePageMessage}) {
        DisplayEngine engine;
        MemoryClipboard clipboard;
        clipboard.unavailable = true;
        const auto before = engineImage(engine);
        EXPECT_TRUE(applyCommand(engine, clipboard, tag, 0.0f)) << std::hex << tag;
        EXPECT_EQ(engineImage(engine), before) << std::hex << tag;
        EXPECT_TRUE(isClipboardCommand(tag | kControlTagFlag));
    }
    EXPECT_FALSE(isClipboardCommand(kTagClear));
}

TEST(Commands, PageCommandsNeverIndexOutsideThePages) {
    for (const int32_t stray : {-1, kPageCount, 1000}) {
        DisplayEngine engine;
        MemoryClipboard clipboard;
        engine.editPage = stray;
        const auto before = engineImage(engine);
        for (const int32_t tag :
             {kTagScrollLeft, kTagScrollUp, kTagScrollDown, kTagFlip, kTagClear, int32_t(0x31FF)})
            EXPECT_TRUE(applyCommand(engine, clipboard, tag, 1.0f));
        EXPECT_EQ(engineImage(engine), before);
    }
}

} // namespace
} // namespace lumipane
