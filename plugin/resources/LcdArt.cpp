/*
 * Draws LCD dots as small filled squares: the lit dots of one glyph, the full unlit grid of a
 * cell, or one block with its one-pixel shadow.
 */
#include "LcdArt.h"

#include "LcdFont.h"

namespace lumipane::bitmaps {

void drawGlyphDots(cairo_t* cr, int x, int y, int glyphIndex, Rgba ink) {
    const GlyphRows& glyph = lcdGlyph(glyphIndex);
    for (int row = 0; row < kGlyphRows; ++row) {
        for (int column = 0; column < kGlyphColumns; ++column) {
            if (glyphDotLit(glyph, row, column)) {
                // Dot (row, column) starts at the column and row times the 5-pixel pitch; e.g. row
                // 3, column 2 fills (x+10, y+15) to (x+13, y+18).
                fillRect(cr, x + column * kCharDotPitch, y + row * kCharDotPitch, kCharDotSize,
                         kCharDotSize, ink);
            }
        }
    }
}

void drawCharCellGrid(cairo_t* cr, int x, int y, Rgba ink) {
    for (int row = 0; row < kGlyphRows; ++row) {
        for (int column = 0; column < kGlyphColumns; ++column) {
            fillRect(cr, x + column * kCharDotPitch, y + row * kCharDotPitch, kCharDotSize,
                     kCharDotSize, ink);
        }
    }
}

void drawShadowedDot(cairo_t* cr, int x, int y, int width, int height, Rgba ink,
                     double shadowAlpha) {
    // The shadow is the block moved by one pixel; only its uncovered L shows.
    fillRect(cr, x + width, y + 1, 1, height, withAlpha(ink, shadowAlpha));
    // For a 4 x 4 block at (0, 0) the shadow is column 4, rows 1-4, plus row 4, columns 1-3; the
    // block is drawn last and covers the rest of the moved copy.
    fillRect(cr, x + 1, y + height, width - 1, 1, withAlpha(ink, shadowAlpha));
    fillRect(cr, x, y, width, height, ink);
}

} // namespace lumipane::bitmaps
