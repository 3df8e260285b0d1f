// The 5 x 7 font and the glyph strip the character cells show.

#include <gtest/gtest.h>

#include "LcdArt.h"
#include "LcdFont.h"
#include "ResourceImages.h"

#include <set>

namespace lumipane::bitmaps::testing {
namespace {

// Height of one glyph's slot in the strip: the tests divide the strip's height by it to count
// glyphs, and multiply a glyph index by it to find the top row of that glyph's slot.
constexpr int kGlyphHeight = 35;

// Packs each picture row into one byte, reading left to right so the leftmost column ends up in
// the highest used bit. For example, "#...#" becomes binary 10001, which is 17. Only '#' counts as
// lit, and each string must hold at least kGlyphColumns characters.
GlyphRows rowsOf(const char* const (&picture)[kGlyphRows]) {
    GlyphRows rows{};
    for (int r = 0; r < kGlyphRows; ++r)
        for (int c = 0; c < kGlyphColumns; ++c)
            rows[r] = uint8_t((rows[r] << 1) | (picture[r][c] == '#' ? 1 : 0));
    return rows;
}

// A character and the shape the font must give it. The picture has one string per dot row, with
// '#' for a lit dot and '.' for a dark one.
struct KnownGlyph {
    char code;
    const char* picture[kGlyphRows];
};

// Letters whose place in the font a shifted band or slot would move.
constexpr KnownGlyph kKnownGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
};

// A glyph's index in the font is its character code minus kFontFirstCode. A wrong first code, or a
// table that has been shifted, shows up here as a shape mismatch for one of the known characters.
TEST(LcdFont, KnownCharactersHaveTheirShapes) {
    for (const KnownGlyph& known : kKnownGlyphs) {
        SCOPED_TRACE(std::string(1, known.code));
        EXPECT_EQ(lcdGlyph(known.code - kFontFirstCode), rowsOf(known.picture));
    }
}

// Index 0 must be blank. Every later glyph must have at least one lit dot and must differ from all
// the others: std::set::insert reports false in .second when the same rows were already seen.
TEST(LcdFont, SpaceIsBlankAndEveryOtherCharacterIsVisibleAndUnique) {
    EXPECT_EQ(lcdGlyph(0), GlyphRows{});
    std::set<GlyphRows> seen;
    for (int index = 1; index < kFontGlyphCount; ++index) {
        // The trace prints the character code rather than the index, so a failure names the
        // character.
        SCOPED_TRACE(index + kFontFirstCode);
        EXPECT_NE(lcdGlyph(index), GlyphRows{});
        EXPECT_TRUE(seen.insert(lcdGlyph(index)).second) << "duplicate glyph";
    }
}

// Indexes just outside the table on either side must come back as blank rows.
TEST(LcdFont, IndexesOutsideTheFontAreBlank) {
    EXPECT_EQ(lcdGlyph(-1), GlyphRows{});
    EXPECT_EQ(lcdGlyph(kFontGlyphCount), GlyphRows{});
}

// The strip stacks 96 slots, each 25 wide and 35 high. The remainder check makes sure the strip
// does not end in a partial slot.
TEST(Charset, StripHoldsNinetySixGlyphsOfTwentyFiveByThirtyFive) {
    Canvas strip = loadResource("charset.png");
    ASSERT_TRUE(strip.ok());
    EXPECT_EQ(strip.width(), 25);
    EXPECT_EQ(strip.height() / kGlyphHeight, 96);
    EXPECT_EQ(strip.height() % kGlyphHeight, 0);
}

// Slot 0 is the space and must be fully clear. 'A' sits 65 - 32 = 33 slots below it, so its slot
// starts at row 33 * 35 = 1155.
TEST(Charset, SpaceIsFullyTransparentAndLetterAIsLit) {
    Canvas strip = loadResource("charset.png");
    ASSERT_TRUE(strip.ok());
    EXPECT_TRUE(fullyTransparent(strip, 0, 0, 25, kGlyphHeight));
    EXPECT_FALSE(fullyTransparent(strip, 0, 33 * kGlyphHeight, 25, kGlyphHeight));
}

// Each dot (r, c) of glyph k starts at (c * kCharDotPitch, k * 35 + r * kCharDotPitch). Its
// corners at offset 0 and offset 3 must be 255 when lit and 0 when dark, and the pixels at offset
// 4 must always be 0. For example, dot (0, 0) of 'A' is dark, so (0, 1155) must have alpha 0.
TEST(Charset, EveryGlyphShowsItsCharacterAsSquareDotsWithGaps) {
    Canvas strip = loadResource("charset.png");
    ASSERT_TRUE(strip.ok());
    for (int k = 0; k < kFontGlyphCount; ++k) {
        const GlyphRows& glyph = lcdGlyph(k);
        const int top = k * kGlyphHeight;
        for (int r = 0; r < kGlyphRows; ++r) {
            for (int c = 0; c < kGlyphColumns; ++c) {
                const int x = c * kCharDotPitch;
                const int y = top + r * kCharDotPitch;
                const int expected = glyphDotLit(glyph, r, c) ? 255 : 0;
                // Both corners of the dot, and the gap pixel right of it and below it.
                ASSERT_EQ(alphaAt(strip, x, y), expected) << "glyph " << k << " dot " << r << c;
                ASSERT_EQ(alphaAt(strip, x + 3, y + 3), expected);
                // The gap pixels must stay transparent even next to a lit dot, so that
                // neighbouring dots never merge.
                ASSERT_EQ(alphaAt(strip, x + 4, y + 1), 0) << "glyph " << k;
                ASSERT_EQ(alphaAt(strip, x + 1, y + 4), 0) << "glyph " << k;
            }
        }
    }
}

} // namespace
} // namespace lumipane::bitmaps::testing
