#pragma once
// The character LCD's 5 x 7 dot font: printable codes 20H to 7FH.

#include <array>
#include <cstdint>

namespace lumipane::bitmaps {

inline constexpr int kFontFirstCode = 0x20;
inline constexpr int kFontGlyphCount = 96;
inline constexpr int kGlyphColumns = 5;
inline constexpr int kGlyphRows = 7;

// One glyph: row 0 at the top; bit 4 of a row is the leftmost dot.
using GlyphRows = std::array<uint8_t, kGlyphRows>;

// The dots of character code 20H + index; an index outside the font is blank.
const GlyphRows& lcdGlyph(int index);

inline bool glyphDotLit(const GlyphRows& glyph, int row, int column) {
    return (glyph[row] >> (kGlyphColumns - 1 - column)) & 1;
}

} // namespace lumipane::bitmaps
