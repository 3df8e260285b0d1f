// Drawing captured frames as the LCD shows them, in plain text and for terminals.

#include "FrameText.h"
#include "LcdPicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lumipane::play {
namespace {

// Sets bars and peaks from index 0 onward without a bound, so callers pass no more values than the
// frame's arrays hold; entries not given keep what a default DisplayFrame holds.
DisplayFrame barsFrame(std::initializer_list<int> bars, std::initializer_list<int> peaks = {}) {
    DisplayFrame frame;
    // Copies exactly 16 characters with no terminator, because the text field is fixed width.
    std::memcpy(frame.text, "001 Piano 1     ", 16);
    int i = 0;
    for (int level : bars)
        frame.bars[i++] = level;
    i = 0;
    for (int peak : peaks)
        frame.peaks[i++] = peak;
    return frame;
}

// Column x of the picture from the bottom row up, as '#' and '.'.
std::string columnFromBottom(const LcdPicture& picture, int x) {
    // 0x8000 >> x makes column 0 the top bit of a row word, as rowWord does. Reading rows 15 down
    // to 0 puts the base first, so a level-4 solid bar reads "#####...........".
    std::string cells;
    for (int row = 15; row >= 0; --row)
        cells += (picture.rows[row] & (0x8000u >> x)) ? '#' : '.';
    return cells;
}

// shownPage 2 prints as "page 3" and 1056 ms as "1.056 s". Row 0x8001 lights the first and last
// dots, 0x00FF the right eight, and 0xF00F four, then eight dark, then four.
TEST(LcdPicture, DotPageFrameGolden) {
    DisplayFrame frame;
    frame.shownPage = 2;
    std::memcpy(frame.text, "  Hello World   ", 16);
    for (int r = 0; r < 16; ++r)
        frame.rows[r] = 0;
    frame.rows[0] = 0x8001;
    frame.rows[1] = 0x00FF;
    frame.rows[15] = 0xF00F;
    std::string golden =
        "@ 1.056 s  page 3\n[  Hello World   ]\n#..............#\n........########\n";
    for (int r = 2; r < 15; ++r)
        golden += "................\n";
    golden += "####........####\n";
    EXPECT_EQ(plainFrameText(pictureOf(frame, LcdLook{}), 1056), golden);
}

TEST(LcdPicture, LevelBarsFollowTheMeterStyle) {
    struct Case {
        const char* what;
        int meterType;
        int peakMode;
        int level;
        int peak;
        const char* column; // from the bar's base upwards
    };
    const Case cases[] = {
        {"level 0 lights the base", 0, 0, 0, 0, "#..............."},
        {"solid bar", 0, 0, 4, 0, "#####..........."},
        {"full bar", 0, 1, 15, 15, "################"},
        {"peak mark above", 0, 1, 3, 9, "####.....#......"},
        {"peak marks off", 0, 0, 3, 9, "####............"},
        {"body off", 1, 0, 5, 0, "#....#.........."},
        {"inverted", 4, 0, 3, 0, ".##.############"},
        {"inverted, level 0", 4, 0, 0, 0, ".###############"},
        {"body off, inverted", 5, 0, 3, 0, "....############"},
        {"inverted peak is dark", 4, 1, 3, 9, ".##.#####.######"},
    };
    for (const Case& c : cases) {
        LcdLook look;
        look.levelMeterType = c.meterType;
        look.peakMode = c.peakMode;
        // Only bar 0 and peak 0 are set, so column 0 carries the case; each case's expected column
        // string spells out exactly which cells are lit for its meter type, peak mode, level and
        // peak.
        const LcdPicture picture = pictureOf(barsFrame({c.level}, {c.peak}), look);
        EXPECT_EQ(columnFromBottom(picture, 0), c.column) << c.what;
        // The other columns are at level 0: only their base cell follows litAtLevel.
        EXPECT_EQ(columnFromBottom(picture, 1)[0], c.meterType & 4 ? '.' : '#') << c.what;
    }
}

// With meter type 2, the bar grows from the top row downward: level 5 lights rows 0 to 5, and peak
// 9 lights row 9.
TEST(LcdPicture, BarsHangFromTheTopInStylesThreeAndFour) {
    LcdLook look;
    look.levelMeterType = 2;
    look.peakMode = 1;
    const LcdPicture picture = pictureOf(barsFrame({5}, {9}), look);
    for (int row = 0; row < 16; ++row) {
        const bool lit = picture.rows[row] & 0x8000u;
        EXPECT_EQ(lit, row <= 5 || row == 9) << "row " << row;
    }
}

// With the meter off, full bars and peaks give twelve... sixteen empty rows, while a frame showing
// dot page 0 passes its row words through unchanged.
TEST(LcdPicture, MeterOffShowsNothingButDotPagesStillShow) {
    LcdLook look;
    look.levelMeterOn = 0;
    const LcdPicture bars = pictureOf(barsFrame({15, 15, 15}, {3, 3, 3}), look);
    for (uint16_t row : bars.rows)
        EXPECT_EQ(row, 0);
    DisplayFrame page;
    page.shownPage = 0;
    page.rows[7] = 0x1234;
    EXPECT_EQ(pictureOf(page, look).rows[7], 0x1234);
}

// Level 99 fills the column and level -7 lights only the base. Peak 1000 on a level-0 bar must not
// spill into later columns, which keep only their lit base.
TEST(LcdPicture, OutOfRangeBarsStayInTheirColumn) {
    DisplayFrame frame = barsFrame({99, -7, 0});
    frame.peaks[2] = 1000;
    LcdLook look;
    look.peakMode = 1;
    const LcdPicture picture = pictureOf(frame, look);
    EXPECT_EQ(columnFromBottom(picture, 0), "################");
    EXPECT_EQ(columnFromBottom(picture, 1), "#...............");
    for (int x = 3; x < 16; ++x)
        EXPECT_EQ(columnFromBottom(picture, x), "#...............") << x;
}

// The cases pin down that a byte with its top bit set shows as its low seven bits (0xC1 as 'A',
// 0x9B as 0x1B), that bytes below 0x20 show as spaces, and that 0x7F shows as '#'.
TEST(LcdPicture, CharactersFollowTheLcdCharacterSet) {
    struct Case {
        unsigned char byte;
        char shown;
    };
    const Case cases[] = {{0x41, 'A'}, {0xC1, 'A'}, {0x00, ' '}, {0x0D, ' '},
                          {0x1B, ' '}, {0x9B, ' '}, {0x7E, '~'}, {0x7F, '#'}};
    for (const Case& c : cases)
        EXPECT_EQ(lcdCharacter(char(c.byte)), c.shown) << int(c.byte);
}

// Each terminal cell holds two dot rows: U+2588 when both are lit, U+2580 for the top only, U+2584
// for the bottom only, and a space for neither. Rows 0xC000 and 0x8001 therefore give full, upper,
// 13 spaces, then lower. Each line ends with ESC[K.
TEST(FrameText, TerminalFrameWithoutColourUsesHalfBlocks) {
    DisplayFrame frame;
    frame.shownPage = 0;
    std::memcpy(frame.text, "ABCDEFGHIJKLMNOP", 16);
    frame.rows[0] = 0xC000; // top row: two dots
    frame.rows[1] = 0x8001; // second row: first and last
    const std::string text =
        terminalFrameText(pictureOf(frame, LcdLook{}), LcdLook{}, 2500, ColorMode::None);
    const std::string firstDotLine = "\u2588\u2580" + std::string(13, ' ') + "\u2584\x1b[K\n";
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "ABCDEFGHIJKLMNOP  2.500 s\x1b[K\n");
    EXPECT_NE(text.find(firstDotLine), std::string::npos);
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    // Every frame takes exactly kTerminalFrameLines lines.
    EXPECT_EQ(lines, size_t(kTerminalFrameLines));
}

TEST(FrameText, TerminalColourIsTheLcdColour) {
    LcdLook look;
    look.lcdColor = 13; // Red, CE3649
    DisplayFrame frame;
    frame.shownPage = 0;
    frame.rows[0] = 0x8000;
    const std::string text =
        terminalFrameText(pictureOf(frame, look), look, 0, ColorMode::TrueColor);
    // True colour writes 24-bit 38;2 foreground and 48;2 background codes before the half block,
    // and never a 256-colour 38;5 code; Palette256 does the reverse.
    EXPECT_NE(text.find("\x1b[38;2;206;54;73m\x1b[48;2;37;9;13m\u2580"), std::string::npos);
    EXPECT_EQ(text.find('\x1b' + std::string("[38;5")), std::string::npos);
    const std::string palette =
        terminalFrameText(pictureOf(frame, look), look, 0, ColorMode::Palette256);
    EXPECT_NE(palette.find("\x1b[38;5;"), std::string::npos);
    EXPECT_EQ(palette.find("38;2;"), std::string::npos);
}

TEST(FrameText, ControlBytesNeverReachTheTerminal) {
    DisplayFrame frame;
    // ESC, BEL, 0x9B, CR, LF, backspace and NUL each show as a space and DEL as '#', so the only
    // escape left on the line is the closing ESC[K. Because LF is replaced, cutting at the first
    // '\n' still gives the whole line.
    const char hostile[16] = {'\x1b', '[',  '2',    'J', '\x07', '\x9b', 'H',    'i',
                              '\r',   '\n', '\x08', 'x', 'y',    'z',    '\x7f', '\0'};
    std::memcpy(frame.text, hostile, 16);
    const std::string text =
        terminalFrameText(pictureOf(frame, LcdLook{}), LcdLook{}, 0, ColorMode::None);
    const std::string firstLine = text.substr(0, text.find('\n'));
    EXPECT_EQ(firstLine, " [2J  Hi   xyz#   0.000 s\x1b[K");
}

TEST(FrameText, ColourModeFromTheEnvironment) {
    struct Case {
        const char* noColor;
        const char* colorTerm;
        const char* term;
        ColorMode mode;
    };
    // A non-empty no-colour value wins over everything else, while an empty one counts as unset.
    // Colour-term "truecolor" or "24bit" gives TrueColor; otherwise "xterm-256color" gives
    // Palette256; anything else, including all three null, gives None.
    const Case cases[] = {
        {nullptr, "truecolor", "xterm", ColorMode::TrueColor},
        {nullptr, "24bit", nullptr, ColorMode::TrueColor},
        {nullptr, nullptr, "xterm-256color", ColorMode::Palette256},
        {nullptr, nullptr, "xterm", ColorMode::None},
        {nullptr, nullptr, nullptr, ColorMode::None},
        {"1", "truecolor", "xterm-256color", ColorMode::None},
        {"", "truecolor", nullptr, ColorMode::TrueColor},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectColorMode(c.noColor, c.colorTerm, c.term), c.mode)
            << (c.colorTerm ? c.colorTerm : "-") << " " << (c.term ? c.term : "-");
}

} // namespace
} // namespace lumipane::play
