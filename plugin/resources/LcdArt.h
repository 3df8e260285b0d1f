#pragma once
// Drawing pieces shared by the LCD images: the ink colours, the 5 x 7
// character dots and the two-state button layout.

#include <cairo.h>

#include "Canvas.h"

namespace lumipane::bitmaps {

// A character cell of the LCD: 5 x 7 dots of 4 x 4 pixels, 1 pixel apart,
// so the dots fill the 25 x 35 cell edge to edge.
inline constexpr int kCharCellWidth = 25;
inline constexpr int kCharCellHeight = 35;
inline constexpr int kCharDotPitch = 5;
inline constexpr int kCharDotSize = 4;

// Lit liquid crystal: a blue-black that stays dark over every backlight colour.
// The editor dims it with the contrast alpha, so it is drawn opaque here.
inline constexpr Rgba kLitInk{0.055, 0.05, 0.085, 1.0};
// The faint pattern of unlit dots that a real panel shows through the glass.
inline constexpr Rgba kUnlitInk{0.055, 0.05, 0.085, 0.13};

// The lit dots of font glyph `glyphIndex` (code 20H + index) with the cell's
// top-left corner at (x, y).
void drawGlyphDots(cairo_t* cr, int x, int y, int glyphIndex, Rgba ink);

// All 35 dots of a character cell, for the unlit grids under character positions.
void drawCharCellGrid(cairo_t* cr, int x, int y, Rgba ink);

// A matrix dot: the block plus a one-pixel shadow down and to the right, the
// way a segment's shadow falls on the backlight behind a real LCD's glass.
void drawShadowedDot(cairo_t* cr, int x, int y, int width, int height, Rgba ink,
                     double shadowAlpha);

// The two states of a bitmap button stacked vertically: `drawState` is called
// with the context translated to each state's top-left corner, pressed false
// for the upper (released) image and true for the lower one.
template <typename DrawState>
void drawTwoStates(cairo_t* cr, int stateHeight, DrawState drawState) {
    for (bool pressed : {false, true}) {
        cairo_save(cr);
        cairo_translate(cr, 0, pressed ? stateHeight : 0);
        cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(cairo_get_target(cr)), stateHeight);
        cairo_clip(cr);
        drawState(cr, pressed);
        cairo_restore(cr);
    }
}

} // namespace lumipane::bitmaps
