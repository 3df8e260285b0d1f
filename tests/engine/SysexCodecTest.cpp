/*
 * Tests the system-exclusive codec of DisplayEngine in its two wire formats, R and Y. They cover
 * checksum arithmetic, resets, device matching, address dispatch, dot bit layouts, text layout and
 * scroll timing, the page and text encoders, device-id wrapping, and robustness against any
 * message length. Most tests build a fresh DisplayEngine and pass the bytes after F0 to decodeR or
 * decodeY. The robustness tests call decodeRolandSysex or decodeYamahaSysex directly with a
 * pointer, a length and a sample offset. dirtyChannels, channelsAreDefault and DisplaySnapshot
 * record state before a call so the tests can tell whether a message changed anything.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "CodecTestSupport.h"
#include "DisplayEngine.h"
#include "SysexCodec.h"

namespace lumipane {
namespace {

using namespace lumipane::testing;

// Channels moved away from their defaults, so a reset shows.
void dirtyChannels(DisplayEngine& engine) {
    // Every channel gets the same values, and each one, gain included, differs from what
    // channelsAreDefault accepts, so one unreset channel makes that check fail.
    for (ChannelState& channel : engine.channels)
        channel = ChannelState{5, 7, 9, 0.25f};
}

// True only when every channel matches the default program, volume and expression. Gain is
// compared by exact bit pattern against a fixed constant, not within a tolerance.
bool channelsAreDefault(const DisplayEngine& engine) {
    for (const ChannelState& channel : engine.channels) {
        if (channel.program != 0 || channel.volume != 100 || channel.expression != 127 ||
            std::bit_cast<uint32_t>(channel.gain) != 0x3F499326u)
            return false;
    }
    return true;
}

// Everything a received message may change.
struct DisplaySnapshot {
    // Every stored page, copied whole with memcpy so that any stray write shows up in the
    // comparison.
    uint32_t dotPages[kPageCount][kPageRows];
    int32_t shownPage, displayTimeIndex, textWindowPos;
    TextMode textMode;
    uint32_t pagesChanged;
    char textBuffer[kTextBufferSize];
    float pageTimer;

    // Takes its copy at construction, so a snapshot made before a decode call can be compared with
    // one made after it.
    explicit DisplaySnapshot(const DisplayEngine& e)
        : shownPage(e.shownPage), displayTimeIndex(e.displayTimeIndex),
          textWindowPos(e.textWindowPos), textMode(e.textMode), pagesChanged(e.pagesChanged),
          pageTimer(e.pageTimer) {
        std::memcpy(dotPages, e.dotPages, sizeof dotPages);
        std::memcpy(textBuffer, e.textBuffer, sizeof textBuffer);
    }
    // pageTimer is compared by bit pattern, so a change between 0.0 and -0.0 counts as a
    // difference and a NaN still equals itself.
    bool operator==(const DisplaySnapshot& o) const {
        return std::memcmp(dotPages, o.dotPages, sizeof dotPages) == 0 &&
               shownPage == o.shownPage && displayTimeIndex == o.displayTimeIndex &&
               textWindowPos == o.textWindowPos && textMode == o.textMode &&
               pagesChanged == o.pagesChanged &&
               std::memcmp(textBuffer, o.textBuffer, sizeof textBuffer) == 0 &&
               std::bit_cast<uint32_t>(pageTimer) == std::bit_cast<uint32_t>(o.pageTimer);
    }
};

// Sixty-four equal bytes make one complete dot page in the R format: four groups of sixteen rows.
Bytes fullDots(uint8_t value) {
    return Bytes(64, value);
}

// The checksum is the byte sum with only its low 7 bits kept, subtracted from 128, and a result of
// 128 becomes 0. For example, FF FF sums to 1FEH, whose low bits are 7EH, and 128 minus 7EH is
// 02H.
TEST(RolandChecksum, IsSevenBitComplementOfTheSum) {
    struct Case {
        const char* bytes;
        uint8_t expected;
    };
    const Case cases[] = {
        {"10 00 00 49 6E 70 75 74 20 54 65 78 74", 0x1B}, // "Input Text"
        {"10 00 00 70", 0x00},                            // "p": sum 80H gives 00, not 80H
        {"40 00 7F 00", 0x41},                            // GS Reset
        {"7F", 0x01},
        {"FF FF", 0x02},
    };
    for (const Case& c : cases) {
        const Bytes b = hexBytes(c.bytes);
        EXPECT_EQ(rolandChecksum(b.data(), int32_t(b.size())), c.expected) << c.bytes;
    }
    // An empty range sums to zero, so its checksum is zero as well, even with a null pointer.
    EXPECT_EQ(rolandChecksum(nullptr, 0), 0);
}

TEST(ResetMessages, ResetChannelsOnlyWhenExact) {
    struct Case {
        int32_t format;
        int8_t deviceId;
        const char* afterF0;
        bool resets;
    };
    // Each case dirties the channels first, so resets is true only if the decoder really restored
    // every channel. In the Y format, device 5 travels as byte 15H.
    const Case cases[] = {
        {0, 16, "7E 7F 09 01 F7", true},
        {1, 16, "7E 7F 09 01 F7", true},
        {0, 16, "7E 10 09 01 F7", false}, // GM System On is for device 7F only
        {1, 16, "7E 10 09 01 F7", false},
        {0, 16, "7E 7F 09", false}, // cut short: nothing to compare with
        {1, 16, "7E 7F 09", false},
        {0, 16, "41 10 42 12 40 00 7F 00 41 F7", true},
        {0, -1, "41 10 42 12 40 00 7F 00 41 F7", true},
        {0, 16, "41 10 42 12 40 00 7F 00 40 F7", false}, // its checksum is part of the match
        {0, 16, "41 11 42 12 40 00 7F 00 41 F7", false},
        {1, 16, "43 10 4C 00 00 7E 00 F7", true},
        {1, 5, "43 15 4C 00 00 7E 00 F7", true},
        {1, 5, "43 10 4C 00 00 7E 00 F7", false},
        {1, 16, "43 10 4C 00 00 7F 00 F7", false},
        {0, 16, "43 10 4C 00 00 7E 00 F7", false}, // XG System On needs Y-Format
        {1, 16, "41 10 42 12 40 00 7F 00 41 F7", false},
    };
    for (const Case& c : cases) {
        // A fresh engine per case, so one case's state cannot leak into the next.
        DisplayEngine engine;
        engine.sysexFormat = SysexFormat(c.format);
        engine.deviceId = c.deviceId;
        dirtyChannels(engine);
        const Bytes message = hexBytes(c.afterF0);
        if (c.format == 1)
            decodeY(engine, message);
        else
            decodeR(engine, message);
        EXPECT_EQ(channelsAreDefault(engine), c.resets) << c.afterF0;
    }
}

TEST(RolandDecoder, DeviceByteMustMatchUnlessAny) {
    struct Case {
        int8_t deviceId;
        uint8_t deviceByte;
        bool accepted;
    };
    // A deviceId of -1 accepts any device byte. Otherwise the byte must equal the id exactly, as
    // 31 with 1FH shows.
    const Case cases[] = {{16, 0x10, true}, {16, 0x11, false}, {-1, 0x11, true},
                          {-1, 0x7F, true}, {0, 0x00, true},   {31, 0x1F, true}};
    for (const Case& c : cases) {
        DisplayEngine engine;
        engine.deviceId = c.deviceId;
        // Acceptance is observed through the show-page command: an accepted message shows page
        // index 3, and a rejected one leaves shownPage at its default of -1.
        decodeR(engine, rolandDisplay(0x20, 0x00, {0x03}, c.deviceByte));
        EXPECT_EQ(engine.shownPage, c.accepted ? 3 : -1)
            << int(c.deviceId) << " " << int(c.deviceByte);
    }
}

TEST(YamahaDecoder, DeviceByteIsTheXgFormOneN) {
    struct Case {
        int8_t deviceId;
        uint8_t deviceByte;
        bool accepted;
    };
    // The accepted byte is 10H plus the id (5 gives 15H, 0 gives 10H), and -1 accepts any byte.
    // The raw id 05H and the base 10H are both rejected for id 5.
    const Case cases[] = {{5, 0x15, true}, {5, 0x05, false}, {5, 0x10, false},
                          {0, 0x10, true}, {-1, 0x1F, true}, {15, 0x1F, true}};
    for (const Case& c : cases) {
        DisplayEngine engine;
        engine.sysexFormat = SysexFormat::YFormat;
        engine.deviceId = c.deviceId;
        decodeY(engine, yamahaDisplay(0x06, 0x00, 0x00, textBytes("HI"), c.deviceByte));
        // An accepted text message holds the text. A rejected one leaves the default instrument
        // line.
        EXPECT_EQ(engine.textMode, c.accepted ? TextMode::Hold : TextMode::InstrumentLine)
            << int(c.deviceId) << " " << int(c.deviceByte);
    }
}

TEST(RolandDecoder, AddressCases) {
    struct Case {
        const char* name;
        uint8_t a, b;
        Bytes payload;
        int32_t shownPage;
        uint32_t pagesChanged;
        int32_t displayTimeIndex;
    };
    // The first address byte and the low byte together pick the page index: 01 00 is index 0, 01
    // 40 is index 1, and 05 40 is index 9, so each first byte covers two pages. Writing index 0
    // also shows it, while other pages are only stored. The show page and display time commands
    // accept values only in their ranges; otherwise displayTimeIndex keeps its default of 7.
    const Case cases[] = {
        {"page 1 written and shown", 0x01, 0x00, fullDots(0x1F), 0, 1u << 0, 7},
        {"page 2 only stored", 0x01, 0x40, fullDots(0x1F), -1, 1u << 1, 7},
        {"page 10 only stored", 0x05, 0x40, fullDots(0x1F), -1, 1u << 9, 7},
        {"address middle 06", 0x06, 0x00, fullDots(0x1F), -1, 0, 7},
        {"address low 20", 0x01, 0x20, fullDots(0x1F), -1, 0, 7},
        {"address low 80", 0x01, 0x80, fullDots(0x1F), -1, 0, 7},
        {"address low C0", 0x01, 0xC0, fullDots(0x1F), -1, 0, 7},
        {"text needs low byte 00", 0x00, 0x01, textBytes("TEXT"), -1, 0, 7},
        {"show page 6", 0x20, 0x00, {0x05}, 5, 0, 7},
        {"show page value 0B", 0x20, 0x00, {0x0B}, -1, 0, 7},
        {"show page value 80", 0x20, 0x00, {0x80}, -1, 0, 7},
        {"display time 0F", 0x20, 0x01, {0x0F}, -1, 0, 15},
        {"display time 10", 0x20, 0x01, {0x10}, -1, 0, 7},
        {"display time F0", 0x20, 0x01, {0xF0}, -1, 0, 7},
        {"address 10 20 02", 0x20, 0x02, {0x01}, -1, 0, 7},
    };
    for (const Case& c : cases) {
        DisplayEngine engine;
        decodeR(engine, rolandDisplay(c.a, c.b, c.payload));
        EXPECT_EQ(engine.shownPage, c.shownPage) << c.name;
        EXPECT_EQ(engine.pagesChanged, c.pagesChanged) << c.name;
        EXPECT_EQ(engine.displayTimeIndex, c.displayTimeIndex) << c.name;
        // When no page was marked changed, the dots must equal a fresh engine's, which shows that
        // rejected addresses write nothing either.
        if (c.pagesChanged == 0) {
            DisplayEngine untouched;
            EXPECT_EQ(0, std::memcmp(engine.dotPages, untouched.dotPages, sizeof engine.dotPages))
                << c.name;
        }
    }
}

TEST(RolandDecoder, ShowingAPageStartsItsTimerAtTheEventOffset) {
    DisplayEngine engine;
    engine.pageTimerPos = 40;
    // The last argument is the sample offset of the event inside the block. Showing page 1 moves
    // pageTimerPos up to that offset and restarts pageTimer at the full display time.
    decodeR(engine, rolandDisplay(0x01, 0x00, fullDots(0)), 300);
    EXPECT_EQ(engine.pageTimerPos, 300);
    EXPECT_EQ(engine.pageTimer, engine.pageDisplayTime);
    // An earlier event never moves the position back.
    decodeR(engine, rolandDisplay(0x20, 0x00, {0x04}), 100);
    EXPECT_EQ(engine.pageTimerPos, 300);
    EXPECT_EQ(engine.shownPage, 4);
}

TEST(RolandDecoder, DisplayTimeSetsBothTimesButNotRunningTimers) {
    DisplayEngine engine;
    engine.pageTimer = 1.5f;
    engine.textTimer = 0.5f;
    decodeR(engine, rolandDisplay(0x20, 0x01, {0x0F}));
    // The index scales a fixed per-step time, written here by its exact float bit pattern so that
    // the comparison can be exact.
    const float expected = 15.0f * std::bit_cast<float>(0x3EF5C290u);
    EXPECT_EQ(engine.pageDisplayTime, expected);
    EXPECT_EQ(engine.textDisplayTime, expected);
    // Running timers keep their values; only the durations used on the next restart change.
    EXPECT_EQ(engine.pageTimer, 1.5f);
    EXPECT_EQ(engine.textTimer, 0.5f);
}

TEST(RolandDecoder, PageValueTenShowsNoPage) {
    DisplayEngine engine;
    decodeR(engine, rolandDisplay(0x20, 0x00, {0x02}));
    ASSERT_EQ(engine.shownPage, 2);
    // There is no eleventh page: the LCD goes back to the level bars.
    decodeR(engine, rolandDisplay(0x20, 0x00, {0x0A}));
    EXPECT_EQ(engine.shownPage, -1);
}

// In the R format, bytes 0..15, 16..31, 32..47 and 48..63 form column groups starting at columns
// 0, 5, 10 and 15, with the row given by the byte index mod 16. Bit 4 is the group's first column,
// and column c sets bit 15-c of the row word. For example, byte 19 = 10H gives row 3, column 5,
// which is 8000H>>5 = 0400H. Group 3 uses only bit 4.
TEST(RolandDecoder, DotBytesLightTheDocumentedDots) {
    struct Case {
        int index;
        uint8_t value;
        int row;
        uint32_t rowBits;
    };
    const Case cases[] = {
        {0, 0x10, 0, 0x8000},                           // bit 4 of group 0 = column 0
        {0, 0x01, 0, 0x0800},                           // bit 0 of group 0 = column 4
        {19, 0x10, 3, 0x0400},                          // group 1 starts at column 5
        {31, 0x01, 15, 0x0040}, {47, 0x01, 15, 0x0002}, // column 14
        {50, 0x10, 2, 0x0001},                          // group 3: only bit 4, column 15
        {50, 0x0F, 2, 0x0000},  {5, 0xE0, 5, 0x0000},   // bits 7..5 ignored
        {5, 0xFF, 5, 0xF800},
    };
    for (const Case& c : cases) {
        DisplayEngine engine;
        Bytes data(64, 0);
        data[size_t(c.index)] = c.value;
        // Page index 3 is written directly, with no address decoding involved.
        writeRolandDotPage(engine, 3, data.data(), 64);
        for (int r = 0; r < kPageRows; ++r)
            EXPECT_EQ(engine.dotPages[3][r], r == c.row ? c.rowBits : 0u)
                << "byte " << c.index << " row " << r;
    }
}

TEST(RolandDecoder, DotDataBeyondSixtyFourBytesIsIgnored) {
    DisplayEngine engine;
    Bytes data(80, 0x00);
    for (size_t i = 64; i < data.size(); ++i)
        data[i] = 0x1F; // would light column 15 if read as a fifth group
    // Eighty bytes are passed, but only the first sixty-four are read. Page indices 10 and -1 lie
    // outside the page array and write nothing.
    writeRolandDotPage(engine, 2, data.data(), int32_t(data.size()));
    writeRolandDotPage(engine, 10, data.data(), 64);
    writeRolandDotPage(engine, -1, data.data(), 64);
    for (const auto& page : engine.dotPages)
        for (uint32_t row : page)
            EXPECT_EQ(row, 0u);
}

// Only the positions covered by the received bytes are overwritten. Twenty bytes cover group 0 of
// every row and group 1 of rows 0..3, so those rows keep only columns 10..15 (003FH) and the rest
// keep columns 5..15 (07FFH).
TEST(RolandDecoder, ShortDotDataKeepsTheOtherDots) {
    DisplayEngine engine;
    for (uint32_t& row : engine.dotPages[0])
        row = 0xFFFF;
    // 20 data bytes, all dark: columns 0..4 of every row and 5..9 of rows 0..3.
    decodeR(engine, rolandDisplay(0x01, 0x00, Bytes(20, 0x00)));
    for (int r = 0; r < kPageRows; ++r)
        EXPECT_EQ(engine.dotPages[0][r], r < 4 ? 0x003Fu : 0x07FFu) << r;
}

// The Y bitmap has 48 byte positions in groups of 16 rows, with 7 bits per byte and bit 6 as the
// group's first column. The groups start at columns 0, 7 and 14, and group 2 uses only bits 6 and
// 5. It always writes page index 0. For example, start 40 with byte 7 is position 47, which is
// group 2 row 15. Its bit 5 is column 15, giving 0001H.
TEST(YamahaDecoder, BitmapBytesLightTheDocumentedDots) {
    struct Case {
        int start;
        int index;
        uint8_t value;
        int row;
        uint32_t rowBits;
    };
    const Case cases[] = {
        {0, 0, 0x40, 0, 0x8000},                             // bit 6 of group 0 = column 0
        {0, 0, 0x01, 0, 0x0200},                             // column 6
        {0, 17, 0x40, 1, 0x0100},                            // group 1 starts at column 7
        {0, 31, 0x01, 15, 0x0004}, {0, 32, 0x40, 0, 0x0002}, // group 2: bit 6 = column 14
        {0, 40, 0x20, 8, 0x0001},                            // bit 5 = column 15
        {0, 40, 0x1F, 8, 0x0000},  {0, 3, 0x80, 3, 0x0000},
        {10, 0, 0x40, 10, 0x8000}, // a start shifts the bytes along the positions
        {40, 7, 0x20, 15, 0x0001},
    };
    for (const Case& c : cases) {
        DisplayEngine engine;
        Bytes data(48, 0);
        data[size_t(c.index)] = c.value;
        writeYamahaBitmap(engine, data.data(), c.start, 48);
        for (int r = 0; r < kPageRows; ++r)
            EXPECT_EQ(engine.dotPages[0][r], r == c.row ? c.rowBits : 0u)
                << "start " << c.start << " byte " << c.index << " row " << r;
    }
}

// Writing stops at position 47, whatever length is passed. A start of 48 or more, or a negative
// start, writes nothing at all.
TEST(YamahaDecoder, BitmapStartNeverWritesPastTheLastPosition) {
    DisplayEngine engine;
    const Bytes lit(64, 0x7F);
    // With start 40, only 8 of the 64 bytes land, at positions 40..47.
    writeYamahaBitmap(engine, lit.data(), 40, 64);
    // Positions 40..47 only: columns 14..15 of rows 8..15.
    for (int r = 0; r < kPageRows; ++r)
        EXPECT_EQ(engine.dotPages[0][r], r >= 8 ? 0x0003u : 0u) << r;
    for (int page = 1; page < kPageCount; ++page)
        for (int r = 0; r < kPageRows; ++r)
            EXPECT_EQ(engine.dotPages[page][r], 0u);

    DisplayEngine untouched;
    writeYamahaBitmap(untouched, lit.data(), 48, 64);
    writeYamahaBitmap(untouched, lit.data(), -1, 64);
    for (int r = 0; r < kPageRows; ++r)
        EXPECT_EQ(untouched.dotPages[0][r], 0u);
}

// A bitmap message shows page index 0, restarts its timer at the event offset, and adds bit 0 to
// pagesChanged while keeping the bits already set.
TEST(YamahaDecoder, BitmapMessageShowsAndMarksPageOne) {
    DisplayEngine engine;
    engine.sysexFormat = SysexFormat::YFormat;
    engine.pagesChanged = 1u << 4;
    decodeY(engine, yamahaDisplay(0x07, 0x00, 0x00, Bytes(48, 0x7F)), 77);
    EXPECT_EQ(engine.shownPage, 0);
    EXPECT_EQ(engine.pageTimerPos, 77);
    EXPECT_EQ(engine.pageTimer, engine.pageDisplayTime);
    EXPECT_EQ(engine.pagesChanged, (1u << 4) | 1u);
    for (int r = 0; r < kPageRows; ++r)
        EXPECT_EQ(engine.dotPages[0][r], 0xFFFFu);

    DisplayEngine wrongAddress;
    wrongAddress.sysexFormat = SysexFormat::YFormat;
    // Only the address 07 00 00 is a bitmap. Both near misses change no dots and show nothing.
    decodeY(wrongAddress, yamahaDisplay(0x07, 0x01, 0x00, Bytes(48, 0x7F)));
    decodeY(wrongAddress, yamahaDisplay(0x08, 0x00, 0x00, Bytes(48, 0x7F)));
    EXPECT_EQ(wrongAddress.shownPage, -1);
    EXPECT_EQ(wrongAddress.dotPages[0][0], 0u);
}

TEST(DisplayText, LayoutOfHeldAndScrolledTexts) {
    struct Case {
        std::string received;
        std::string firstLine; // textBuffer[0..15] for a held text
        TextMode textMode;
        int32_t textWindowEnd;
        int32_t shownLength; // characters kept
    };
    const std::string forty(40, 'x');
    // Text of up to 16 characters is held and centred, with the extra space on the left. For
    // example, 1 character leaves 15 spaces, split as 8 before and 7 after. Longer text scrolls,
    // is cut to 32 characters, and gets textWindowEnd = length + 18, so 17 characters give 35 and
    // 32 give 50.
    const Case cases[] = {
        {"A", "        A       ", TextMode::Hold, 0, 1},
        {"Input Text", "   Input Text   ", TextMode::Hold, 0, 10},
        {"AB", "       AB       ", TextMode::Hold, 0, 2},
        {"0123456789ABCDEF", "0123456789ABCDEF", TextMode::Hold, 0, 16},
        {"0123456789ABCDEFG", "", TextMode::Scroll, 35, 17},
        {forty, "", TextMode::Scroll, 50, 32},
    };
    // The same texts are sent through both formats, which must lay them out identically.
    for (int format = 0; format < 2; ++format) {
        for (const Case& c : cases) {
            DisplayEngine engine;
            engine.sysexFormat = SysexFormat(format);
            if (format == 1)
                decodeY(engine, yamahaDisplay(0x06, 0x00, 0x00, textBytes(c.received)));
            else
                decodeR(engine, rolandDisplay(0x00, 0x00, textBytes(c.received)));
            EXPECT_EQ(engine.textMode, c.textMode) << c.received;
            EXPECT_EQ(engine.textWindowEnd, c.textWindowEnd) << c.received;
            if (c.textMode == TextMode::Hold) {
                // A held text sits in the first 16 buffer bytes, and the window rests at the fixed
                // text start.
                EXPECT_EQ(std::string(engine.textBuffer, 16), c.firstLine) << c.received;
                EXPECT_EQ(engine.textWindowPos, kStripTextStart);
                EXPECT_EQ(engine.textTimer, engine.textDisplayTime);
                EXPECT_EQ(engine.lineTailPtr, engine.instrumentLine);
                EXPECT_EQ(textLine(engine), c.firstLine);
            } else {
                const std::string kept = c.received.substr(0, size_t(c.shownLength));
                // A scrolled text is stored as the kept text, then '<', then a copy of the
                // instrument line. lineTailPtr points at that copy, just after the '<'.
                EXPECT_EQ(std::string(engine.textBuffer, kept.size() + 17),
                          kept + "<" + "001 Piano 1     ")
                    << c.received;
                EXPECT_EQ(engine.textBuffer[kTextBufferSize - 1], '\0');
                EXPECT_EQ(engine.lineTailPtr, engine.textBuffer + kept.size() + 1);
                EXPECT_EQ(engine.textWindowPos, 0);
                // A scrolled text starts with one step time rather than the full display time.
                EXPECT_EQ(engine.textTimer, 0.27f);
                // The scroll comes to rest on the copy of the instrument line.
                engine.textWindowPos = engine.textWindowEnd;
                EXPECT_EQ(textLine(engine), "001 Piano 1     ");
            }
        }
    }
}

// Samples of one 0.27 s scroll step at 44.1 kHz.
constexpr int32_t kStepSamples = 11907;

// Runs the text clock over `samples` in 512-sample blocks, as the block step does.
void runTextClock(DisplayEngine& engine, int32_t samples) {
    while (samples > 0) {
        const int32_t n = samples < 512 ? samples : 512;
        // textTimerPos is the offset within the current block, so it is cleared before every
        // block, just as a new block would start at offset 0.
        engine.textTimerPos = 0;
        advanceTextTimer(engine, n);
        samples -= n;
    }
}

TEST(DisplayText, ScrollTimelineAcrossBlocks) {
    DisplayEngine engine;
    // The text has 17 characters, so textWindowEnd is 35.
    showDisplayText(engine, "0123456789ABCDEFG", 17, 0);
    // Each window step falls due 11907 samples after the previous one. The first block runs to 600
    // samples short of step 1 and the second runs 600 past it, so the step lands inside a block.
    runTextClock(engine, kStepSamples - 600);
    EXPECT_EQ(engine.textWindowPos, 0);
    runTextClock(engine, 1200);
    EXPECT_EQ(engine.textWindowPos, 1);
    // At position 1 the window shows the head of the strip shifted by one, with the '<' separator
    // at its last character.
    EXPECT_EQ(textLine(engine), "01 Piano 1     <");
    runTextClock(engine, 17 * kStepSamples);
    // After 1 + 17 steps the window reaches position 18. That view shows characters 1..16, so
    // position 17 is where the text's first character sits.
    EXPECT_EQ(engine.textWindowPos, 18);
    EXPECT_EQ(textLine(engine), "123456789ABCDEFG");
    EXPECT_EQ(engine.textMode, TextMode::Scroll);
    // Step 35 is the last; the window then holds the rest of that step.
    runTextClock(engine, 17 * kStepSamples);
    EXPECT_EQ(engine.textWindowPos, 35);
    // Reaching textWindowEnd switches to Hold, which keeps the instrument line copy in view until
    // the step runs out.
    EXPECT_EQ(engine.textMode, TextMode::Hold);
    EXPECT_EQ(textLine(engine), "001 Piano 1     ");
    EXPECT_GT(engine.textTimer, 0.0f);
    runTextClock(engine, kStepSamples);
    // When that step ends, the display returns to the plain instrument line and the window goes
    // back to 0.
    EXPECT_EQ(engine.textMode, TextMode::InstrumentLine);
    EXPECT_EQ(engine.textWindowPos, 0);
}

TEST(DisplayText, HeldTextReturnsAfterTheDisplayTime) {
    DisplayEngine engine;
    showDisplayText(engine, "HELLO", 5, 0);
    const int32_t held = int32_t(engine.textDisplayTime * 44100.0f); // 148176 samples
    // The text stays held until the display time has run out: it is still held 512 samples before
    // that point and gone 512 samples after it.
    runTextClock(engine, held - 512);
    EXPECT_EQ(engine.textMode, TextMode::Hold);
    EXPECT_EQ(textLine(engine), "      HELLO     ");
    runTextClock(engine, 1024);
    EXPECT_EQ(engine.textMode, TextMode::InstrumentLine);
    EXPECT_EQ(textLine(engine), "001 Piano 1     ");
}

TEST(DisplayText, ZeroDisplayTimeReturnsAtTheNextStep) {
    DisplayEngine engine;
    // With display time index 0, a held text expires at the first timer advance that passes its
    // event offset.
    setDisplayTimeIndex(engine, 0);
    showDisplayText(engine, "HELLO", 5, 10);
    EXPECT_EQ(engine.textMode, TextMode::Hold);
    // The text arrived at offset 10, so advancing 11 samples takes the clock past it.
    advanceTextTimer(engine, 11);
    EXPECT_EQ(engine.textMode, TextMode::InstrumentLine);
    EXPECT_EQ(engine.textWindowPos, 0);
}

TEST(DisplayText, NewTextStepsTheOldOneToItsOffsetFirst) {
    DisplayEngine engine;
    setDisplayTimeIndex(engine, 0);
    // The old text arrives at offset 0, but its timer has not been run yet.
    showDisplayText(engine, "OLD", 3, 0);
    // The old text runs out at sample 100, before the new one replaces it;
    // the new one must not be charged for those samples.
    showDisplayText(engine, "NEW", 3, 100);
    // The timer is first advanced to the new text's offset, ending the old text there. Only then
    // is the new text set up, with its own clock starting at 100.
    EXPECT_EQ(engine.textTimerPos, 100);
    EXPECT_EQ(engine.textMode, TextMode::Hold);
    EXPECT_EQ(textLine(engine), "       NEW      ");
}

TEST(DisplayText, ScrollCatchUpEndsWhateverTheRate) {
    DisplayEngine engine;
    showDisplayText(engine, "0123456789ABCDEFGHIJ", 20, 0);
    // At this rate a single sample is worth more than every remaining step.
    setSampleRate(engine, 1e-30f); // one sample is an age
    advanceTextTimer(engine, 1);
    // However many steps are owed, the catch-up stops at textWindowEnd and settles into Hold,
    // instead of looping without end or running past the strip.
    EXPECT_EQ(engine.textWindowPos, engine.textWindowEnd);
    EXPECT_EQ(engine.textMode, TextMode::Hold);

    DisplayEngine infinite;
    showDisplayText(infinite, "0123456789ABCDEFGHIJ", 20, 0);
    // An infinite time per sample must still end the scroll at textWindowEnd.
    infinite.secondsPerSample = std::numeric_limits<float>::infinity();
    advanceTextTimer(infinite, 1);
    EXPECT_EQ(infinite.textWindowPos, infinite.textWindowEnd);
}

// Copies the first size bytes of the encoded page message.
Bytes encodedPage(const DisplayEngine& engine, int size) {
    return Bytes(engine.pageMessage, engine.pageMessage + size);
}

// Upper-case hex with one space between bytes and none after the last.
std::string hexOf(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(PageMessage, RolandEncodingOfDarkLitAndLastPage) {
    DisplayEngine engine;
    encodePageMessage(engine);
    // The R page message is an 8-byte header, 64 dot bytes, a checksum and F7, 74 bytes in all.
    // For the dark page the checksum covers only 10 01 00: 11H, and 128 - 11H = 6FH.
    Bytes dark = hexBytes("F0 41 10 45 12 10 01 00");
    dark.insert(dark.end(), 64, 0x00);
    dark.push_back(0x6F);
    dark.push_back(0xF7);
    EXPECT_EQ(encodedPage(engine, 74), dark);
    EXPECT_EQ(std::string(engine.pageMessageHex), hexOf(dark));
    // A 74-byte message as hex is 74 × 3 - 1 = 221 characters.
    EXPECT_EQ(std::strlen(engine.pageMessageHex), 221u);

    for (uint32_t& row : engine.dotPages[0])
        row = 0xFFFF;
    encodePageMessage(engine);
    const Bytes lit = encodedPage(engine, 74);
    // When every dot is lit, groups 0..2 need all five bits (1FH) and group 3 only bit 4 (10H).
    // The checksum becomes 11H + 48 × 1FH + 16 × 10H = 1761, whose low 7 bits are 97, and 128 - 97
    // = 31, which is 1FH.
    for (int i = 8; i < 56; ++i)
        EXPECT_EQ(lit[size_t(i)], 0x1F) << i;
    for (int i = 56; i < 72; ++i)
        EXPECT_EQ(lit[size_t(i)], 0x10) << i;
    EXPECT_EQ(lit[72], 0x1F);

    // Edit page index 9 encodes as address 10 05 40. Device -1 is sent as 10H.
    engine.editPage = 9;
    engine.deviceId = -1;
    encodePageMessage(engine);
    EXPECT_EQ(hexOf(encodedPage(engine, 8)), "F0 41 10 45 12 10 05 40");
}

TEST(PageMessage, YamahaEncodingIgnoresTheEditPage) {
    // Device ids 0 and -1 both encode as 10H in the Y format, so one expected header serves both.
    for (int8_t deviceId : {int8_t(0), int8_t(-1)}) {
        DisplayEngine engine;
        engine.sysexFormat = SysexFormat::YFormat;
        engine.deviceId = deviceId;
        // Only page index 4 is lit. The Y encoder still sends page index 0, which is dark,
        // whatever editPage says.
        engine.editPage = 4;
        for (uint32_t& row : engine.dotPages[4])
            row = 0xFFFF;
        encodePageMessage(engine);
        // The Y message is a 7-byte header, 48 bitmap bytes and F7, 56 bytes in all, with no
        // checksum. The rest of the 74-byte buffer is filled with F7.
        Bytes dark = hexBytes("F0 43 10 4C 07 00 00");
        dark.insert(dark.end(), 48, 0x00);
        dark.insert(dark.end(), 19, 0xF7); // the F7 and the unused tail
        EXPECT_EQ(encodedPage(engine, 74), dark);
        // The hex text keeps the space after the last byte.
        EXPECT_EQ(std::string(engine.pageMessageHex),
                  hexOf(Bytes(dark.begin(), dark.begin() + 56)) + " ");
        // 56 bytes at 3 characters each, trailing space included, give 168. Everything after that
        // must be zero.
        EXPECT_EQ(std::strlen(engine.pageMessageHex), 168u);
        for (size_t i = 168; i < sizeof engine.pageMessageHex; ++i)
            ASSERT_EQ(engine.pageMessageHex[i], '\0') << i;

        for (uint32_t& row : engine.dotPages[0])
            row = 0xFFFF;
        encodePageMessage(engine);
        // When every dot is lit, bytes 7..38 (groups 0 and 1) carry 7FH, and group 2 carries only
        // bits 6 and 5, which is 60H.
        for (int i = 7; i < 39; ++i)
            EXPECT_EQ(engine.pageMessage[i], 0x7F) << i;
        for (int i = 39; i < 55; ++i)
            EXPECT_EQ(engine.pageMessage[i], 0x60) << i;
    }
}

TEST(PageMessage, RoundTripsThroughTheDecoderInBothFormats) {
    // A fixed seed, so a failure can be reproduced.
    std::mt19937 random(1234);
    for (int format = 0; format < 2; ++format) {
        for (int page : {0, 5, 9}) {
            DisplayEngine source;
            source.sysexFormat = SysexFormat(format);
            // The Y format encodes only page index 0, so the round trip checks that page there.
            source.editPage = format == 1 ? 0 : page;
            const int stored = source.editPage;
            for (uint32_t& row : source.dotPages[stored])
                row = random() & 0xFFFF;
            encodePageMessage(source);

            DisplayEngine target;
            target.sysexFormat = SysexFormat(format);
            const int size = format == 1 ? 56 : 74;
            // The decoders take the message without its leading F0: 73 bytes for R and 55 for Y.
            const Bytes afterF0(source.pageMessage + 1, source.pageMessage + size);
            if (format == 1)
                decodeY(target, afterF0);
            else
                decodeR(target, afterF0);
            // The decoded message must mark exactly the encoded page, and every row must come back
            // unchanged.
            EXPECT_EQ(target.pagesChanged, 1u << stored);
            for (int r = 0; r < kPageRows; ++r)
                EXPECT_EQ(target.dotPages[stored][r], source.dotPages[stored][r])
                    << "format " << format << " page " << page << " row " << r;
        }
    }
}

TEST(TextMessage, EncodingInBothFormats) {
    struct Case {
        int32_t format;
        int8_t deviceId;
        std::string text;
        std::string expectedHex;
    };
    // R text messages carry a checksum over the address and text. Y messages carry none, and their
    // device byte is 10H plus the id. Empty text is sent as a single space. The text ends at its
    // first control byte or at the first byte of 80H or more, and the checksum then covers only
    // what was sent. For example, the control-byte case sums 10H + 41H + 42H = 93H, whose low bits
    // are 13H, and 128 - 13H = 6DH.
    const Case cases[] = {
        {0, 16, "Input Text", "F0 41 10 45 12 10 00 00 49 6E 70 75 74 20 54 65 78 74 1B F7"},
        {0, -1, "p", "F0 41 10 45 12 10 00 00 70 00 F7"},
        {0, 3, "", "F0 41 03 45 12 10 00 00 20 50 F7"}, // empty text is one space
        {0, 16,
         "AB\x01"
         "CD",
         "F0 41 10 45 12 10 00 00 41 42 6D F7"},                  // control byte ends it
        {0, 16, "A\xC3\xA9", "F0 41 10 45 12 10 00 00 41 2F F7"}, // so does a byte >= 80H
        {1, 5, "Hi", "F0 43 15 4C 06 00 00 48 69 F7"},
        {1, -1, "", "F0 43 10 4C 06 00 00 20 F7"},
    };
    for (const Case& c : cases) {
        DisplayEngine engine;
        engine.sysexFormat = SysexFormat(c.format);
        engine.deviceId = c.deviceId;
        // The text area is zeroed first, so the copied text is always terminated.
        std::memset(engine.messageText, 0, sizeof engine.messageText);
        std::memcpy(engine.messageText, c.text.data(), c.text.size());
        encodeTextMessage(engine);
        EXPECT_EQ(std::string(engine.textMessageHex), c.expectedHex) << c.text;
        const Bytes expected = hexBytes(c.expectedHex);
        EXPECT_EQ(Bytes(engine.textMessage, engine.textMessage + expected.size()), expected);
        if (c.format == 1) {
            // As with page messages, the Y buffer is padded with F7, and its hex text is zero past
            // the last byte.
            for (size_t i = expected.size(); i < sizeof engine.textMessage; ++i)
                EXPECT_EQ(engine.textMessage[i], 0xF7) << i;
            for (size_t i = c.expectedHex.size(); i < sizeof engine.textMessageHex; ++i)
                ASSERT_EQ(engine.textMessageHex[i], '\0') << i;
        }
    }
}

TEST(TextMessage, LongestTextFitsBothBuffers) {
    for (int format = 0; format < 2; ++format) {
        DisplayEngine engine;
        engine.sysexFormat = SysexFormat(format);
        // 32 characters is the longest text the display keeps.
        std::memset(engine.messageText, 'W', 32);
        engine.messageText[32] = '\0';
        encodeTextMessage(engine);
        // The longest messages are 8 + 32 + 2 = 42 bytes for R and 7 + 32 + 1 = 40 bytes for Y.
        const size_t size = format == 1 ? 40 : 42;
        EXPECT_EQ(std::strlen(engine.textMessageHex), 3 * size - 1);
        EXPECT_EQ(engine.textMessage[size - 1], 0xF7);
        // Still exactly what the decoder reads back as the 32 characters.
        DisplayEngine target;
        target.sysexFormat = SysexFormat(format);
        const Bytes afterF0(engine.textMessage + 1, engine.textMessage + size);
        if (format == 1)
            decodeY(target, afterF0);
        else
            decodeR(target, afterF0);
        EXPECT_EQ(std::string(target.textBuffer, 32), std::string(32, 'W'));
    }
}

TEST(DeviceId, WrapsIntoTheFormatsRangeAndReencodes) {
    struct Case {
        int32_t format;
        int8_t value;
        int8_t stored;
    };
    // R accepts -1..31 and Y accepts -1..15. A value above the top becomes -1, and a value below
    // -1 becomes the top id.
    const Case cases[] = {{0, 32, -1}, {0, 31, 31}, {0, -1, -1}, {0, -5, 31}, {0, 0, 0},
                          {1, 16, -1}, {1, 15, 15}, {1, -5, 15}, {1, -2, 15}, {1, 127, -1}};
    for (const Case& c : cases) {
        DisplayEngine engine;
        engine.sysexFormat = SysexFormat(c.format);
        setDeviceId(engine, c.value);
        EXPECT_EQ(engine.deviceId, c.stored) << int(c.value);
        // Setting the id re-encodes byte 2 of both stored messages at once: -1 as 10H, a Y id as
        // 10H plus the id, and an R id as itself.
        const uint8_t wire = c.stored < 0    ? 0x10
                             : c.format == 1 ? uint8_t(0x10 + c.stored)
                                             : uint8_t(c.stored);
        EXPECT_EQ(engine.textMessage[2], wire);
        EXPECT_EQ(engine.pageMessage[2], wire);
    }
}

// Any length, in an allocation of exactly that size, so a read past the end
// is caught by the address sanitizer.
TEST(Decoders, AnyLengthStaysInsideTheMessage) {
    // Each prefix starts a message of one kind and is padded with 7FH up to every tested length,
    // so each decode branch sees too-short, exact and oversized input.
    const Bytes prefixes[] = {
        {},
        hexBytes("7E 7F 09 01"),
        hexBytes("41 10 42 12 40 00 7F 00 41"),
        hexBytes("41 10 45 12 10 00 00"),
        hexBytes("41 10 45 12 10 01 00"),
        hexBytes("41 10 45 12 10 20 00"),
        hexBytes("41 10 45 12 10 20 01"),
        hexBytes("43 10 4C 06 00 00"),
        hexBytes("43 10 4C 07 00 00"),
        hexBytes("43 10 4C 07 00 2F"),
        hexBytes("43 10 4C 00 00 7E 00"),
    };
    std::vector<int32_t> lengths;
    for (int32_t n = 0; n <= 80; ++n)
        lengths.push_back(n);
    lengths.push_back(65536);
    for (const Bytes& prefix : prefixes) {
        for (int32_t length : lengths) {
            // The buffer is allocated at exactly the tested length, so any read past the message
            // runs off the allocation.
            auto buffer = std::make_unique<uint8_t[]>(size_t(length));
            for (int32_t i = 0; i < length; ++i)
                buffer[size_t(i)] = i < int32_t(prefix.size()) ? prefix[size_t(i)] : uint8_t(0x7F);
            for (int format = 0; format < 2; ++format) {
                DisplayEngine engine;
                engine.sysexFormat = SysexFormat(format);
                if (format == 1)
                    decodeYamahaSysex(engine, buffer.get(), length, 0);
                else
                    decodeRolandSysex(engine, buffer.get(), length, 0);
                // These checks hold after any input: shownPage stays within -1..kPageCount-1, the
                // text window stays inside the strip, the text buffer stays terminated, and no row
                // gains bits above 16.
                EXPECT_GE(engine.shownPage, -1);
                EXPECT_LT(engine.shownPage, kPageCount);
                EXPECT_LE(engine.textWindowEnd, kStripLength - kTextLineLength);
                EXPECT_EQ(engine.textBuffer[kTextBufferSize - 1], '\0');
                for (const auto& page : engine.dotPages)
                    for (uint32_t row : page)
                        ASSERT_LE(row, 0xFFFFu);
            }
        }
    }
    DisplayEngine engine;
    const DisplaySnapshot before(engine);
    // A null pointer or a negative length must leave the engine exactly as it was.
    decodeRolandSysex(engine, nullptr, 12, 0);
    decodeYamahaSysex(engine, nullptr, 12, 0);
    decodeRolandSysex(engine, hexBytes("41 10 45").data(), -4, 0);
    EXPECT_TRUE(DisplaySnapshot(engine) == before);
}

TEST(Decoders, ShortLengthsAreIgnored) {
    // Lengths 6..9 (R) and 6..7 (Y) fall between the universal and the display
    // messages and change nothing, even when the bytes look like a message.
    for (int32_t length = 6; length <= 9; ++length) {
        DisplayEngine engine;
        dirtyChannels(engine);
        // These bytes start a valid universal reset, padded with zeros. Only the lengths passed to
        // the decoder vary.
        const Bytes message = hexBytes("7E 7F 09 01 F7 00 00 00 00");
        const DisplaySnapshot before(engine);
        decodeRolandSysex(engine, message.data(), length, 0);
        if (length <= 7)
            decodeYamahaSysex(engine, message.data(), length, 0);
        // The channels stay dirty and the display state is unchanged, so the reset is recognised
        // only at its own length.
        EXPECT_FALSE(channelsAreDefault(engine)) << length;
        EXPECT_TRUE(DisplaySnapshot(engine) == before) << length;
    }
}

} // namespace
} // namespace lumipane
