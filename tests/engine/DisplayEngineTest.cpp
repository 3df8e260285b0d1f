/*
 * Tests check a new DisplayEngine's defaults, its blank frame ring, how stripChar indexes the
 * character strip, and how instrumentName clamps program numbers. The visible text line is rebuilt
 * from the strip at textWindowPos, so the defaults test checks the window position and the strip's
 * contents together. Float fields are compared as bit patterns so the checks are exact.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "DisplayEngine.h"
#include "InstrumentNames.h"

namespace lumipane {
namespace {

// Reads kTextLineLength characters from the strip, starting at textWindowPos, which is what the
// display window shows.
std::string textLine(const DisplayEngine& engine) {
    std::string line;
    for (int i = 0; i < kTextLineLength; ++i)
        line += stripChar(engine, engine.textWindowPos + i);
    return line;
}

TEST(DisplayEngine, NewRecordHasDefaults) {
    DisplayEngine engine;
    EXPECT_EQ(textLine(engine), "001 Piano 1     ");
    EXPECT_EQ(engine.shownPage, -1);
    EXPECT_EQ(engine.lcdColor, 0);
    EXPECT_EQ(engine.lcdContrast, 12);
    EXPECT_EQ(engine.displayTimeIndex, 7);
    EXPECT_EQ(std::bit_cast<uint32_t>(engine.pageDisplayTime), 0x40570A3Eu); // 3.3600001
    EXPECT_EQ(engine.pageDisplayTime, engine.textDisplayTime);
    EXPECT_EQ(engine.deviceId, 16);
    EXPECT_EQ(engine.sysexFormat, SysexFormat(0));
    EXPECT_EQ(engine.uiScreen, kScreenMain);
    EXPECT_STREQ(engine.messageText, "Input Text");
    EXPECT_STREQ(engine.pageMessageHex, engine.textMessageHex);
    EXPECT_STREQ(engine.textMessageHex,
                 "F0 41 10 45 12 10 00 00 49 6E 70 75 74 20 54 65 78 74 1B F7");
    EXPECT_EQ(engine.textBufferPtr, engine.textBuffer);
    EXPECT_EQ(engine.lineTailPtr, engine.instrumentLine);
    for (const ChannelState& channel : engine.channels)
        EXPECT_EQ(std::bit_cast<uint32_t>(channel.gain), 0x3F499326u);
}

TEST(DisplayEngine, FrameRingStartsBlank) {
    DisplayEngine engine;
    // The mask is the size minus one, so ring positions wrap with `& 63`.
    ASSERT_EQ(engine.frameRingSize, 64);
    ASSERT_EQ(engine.frameRingMask, 63);
    for (int i = 0; i < engine.frameRingSize; ++i) {
        const DisplayFrame& frame = engine.frameRing[i];
        EXPECT_EQ(frame.shownPage, -1);
        // A blank frame is "---" followed by 13 zero bytes, filling all kTextLineLength
        // characters.
        EXPECT_EQ(std::string(frame.text, kTextLineLength),
                  std::string("---") + std::string(13, '\0'));
    }
}

// Index 0 starts the instrument line, 16 is the '<' separator and 17 is textBuffer[0]. The last
// index reads '\0' because textBuffer is zero past "HELLO". Indexes below zero or at kStripLength
// and above also give '\0'.
TEST(DisplayEngine, StripIndexesAllThreeParts) {
    DisplayEngine engine;
    std::memcpy(engine.textBuffer, "HELLO", 5);
    EXPECT_EQ(stripChar(engine, 0), '0');
    EXPECT_EQ(stripChar(engine, 16), '<');
    EXPECT_EQ(stripChar(engine, 17), 'H');
    EXPECT_EQ(stripChar(engine, kStripLength - 1), '\0');
    EXPECT_EQ(stripChar(engine, kStripLength), '\0');
    EXPECT_EQ(stripChar(engine, -1), '\0');
}

// Program numbers outside the table are clamped to it: 200 gives the last name and -3 the first.
// Every name is exactly 16 characters, one full text line.
TEST(InstrumentNames, TableEnds) {
    EXPECT_STREQ(instrumentName(0), "001 Piano 1     ");
    EXPECT_STREQ(instrumentName(9), "010 Glockenspiel");
    EXPECT_STREQ(instrumentName(127), "128 Gun Shot    ");
    EXPECT_STREQ(instrumentName(200), "128 Gun Shot    ");
    EXPECT_STREQ(instrumentName(-3), "001 Piano 1     ");
    for (int p = 0; p < kProgramCount; ++p)
        EXPECT_EQ(std::strlen(instrumentName(p)), 16u) << p;
}

} // namespace
} // namespace lumipane
