// The glass, the backlit dot matrices of the main views and the character strip.

#include "BitmapPainters.h"
#include "Canvas.h"
#include "LcdArt.h"
#include "LcdFont.h"
#include "LcdLayout.h"

#include <initializer_list>
#include <utility>

namespace lumipane::bitmaps {

namespace {

// The LCD window in editor pixels (where the display items sit).
constexpr int kWindowX = 16;
constexpr int kWindowY = 32;

constexpr double kLitDotAlpha = 0.94;
constexpr double kDotShadowAlpha = 0.22;

// A dot of a main view's matrix: the block inside a cell leaves a gap of
// two pixels to each neighbour, one of them taken by the shadow.
void drawMatrixDot(cairo_t* cr, int cellX, int cellY, int cellWidth, int cellHeight, Rgba ink,
                   bool shadow) {
    const int width = cellWidth - 3;
    const int height = cellHeight - 3;
    if (shadow)
        drawShadowedDot(cr, cellX + 1, cellY + 1, width, height, ink, kDotShadowAlpha);
    else
        fillRect(cr, cellX + 1, cellY + 1, width, height, ink);
}

void drawUnlitMatrix(cairo_t* cr, int top, int cellWidth, int cellHeight) {
    for (int row = 0; row < kMatrixSize; ++row)
        for (int column = 0; column < kMatrixSize; ++column)
            drawMatrixDot(cr, column * cellWidth, top + row * cellHeight, cellWidth, cellHeight,
                          kUnlitInk, false);
}

void addLinearStops(cairo_pattern_t* pattern, double r, double g, double b,
                    std::initializer_list<std::pair<double, double>> stops) {
    for (auto [offset, alpha] : stops)
        cairo_pattern_add_color_stop_rgba(pattern, offset, r, g, b, alpha);
}

} // namespace

void paintDisplayTexture(cairo_t* cr) {
    const int width = 480;
    const int height = 288;
    const int windowW = kItemWidth;
    const int windowH = kItemHeight;

    // The bezel around the window: the panel's dark mask, slightly graded.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_rectangle(cr, kWindowX, kWindowY, windowW, windowH);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_pattern_t* bezel = cairo_pattern_create_linear(0, 0, 0, height);
    addLinearStops(bezel, 0, 0, 0, {{0.0, 0.24}, {1.0, 0.16}});
    cairo_set_source(cr, bezel);
    cairo_fill(cr);
    cairo_pattern_destroy(bezel);
    cairo_restore(cr);

    // Depth of the glass: a soft inner shadow along the window's top and left edges.
    cairo_save(cr);
    cairo_rectangle(cr, kWindowX, kWindowY, windowW, windowH);
    cairo_clip(cr);
    cairo_pattern_t* topShade = cairo_pattern_create_linear(0, kWindowY, 0, kWindowY + 7);
    addLinearStops(topShade, 0, 0, 0, {{0.0, 0.22}, {0.3, 0.10}, {1.0, 0.0}});
    cairo_set_source(cr, topShade);
    cairo_paint(cr);
    cairo_pattern_destroy(topShade);
    cairo_pattern_t* leftShade = cairo_pattern_create_linear(kWindowX, 0, kWindowX + 5, 0);
    addLinearStops(leftShade, 0, 0, 0, {{0.0, 0.14}, {1.0, 0.0}});
    cairo_set_source(cr, leftShade);
    cairo_paint(cr);
    cairo_pattern_destroy(leftShade);
    cairo_restore(cr);

    // The lit edge where the glass meets the bezel at the bottom and right.
    fillRect(cr, kWindowX, kWindowY + windowH, windowW + 1, 1, withAlpha(kWhite, 0.16));
    fillRect(cr, kWindowX + windowW, kWindowY, 1, windowH, withAlpha(kWhite, 0.12));

    // Sheen of the cover glass: a broad diagonal highlight from the top left,
    // fading out before the middle, with a faint second reflection band.
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, 0, width * 0.62, height * 1.05);
    addLinearStops(sheen, 1, 1, 1,
                   {{0.0, 0.15},
                    {0.30, 0.07},
                    {0.46, 0.015},
                    {0.55, 0.05},
                    {0.62, 0.05},
                    {0.70, 0.0},
                    {1.0, 0.0}});
    cairo_set_source(cr, sheen);
    cairo_paint(cr);
    cairo_pattern_destroy(sheen);
}

void paintCharset(cairo_t* cr) {
    // Glyph 0 is the space: drawing its (empty) dots leaves it transparent.
    for (int glyph = 0; glyph < kFontGlyphCount; ++glyph)
        drawGlyphDots(cr, 0, glyph * kCharCellHeight, glyph, kLitInk);
}

void paintMain1(cairo_t* cr) {
    drawUnlitMatrix(cr, 0, kMain1CellWidth, kMain1CellHeight);
}

void paintMain1Dot(cairo_t* cr) {
    drawMatrixDot(cr, 0, 0, kMain1CellWidth, kMain1CellHeight, withAlpha(kLitInk, kLitDotAlpha),
                  true);
}

void paintMain2(cairo_t* cr) {
    for (int i = 0; i < kMatrixSize; ++i)
        drawCharCellGrid(cr, main2TextCellX(i), 0, kUnlitInk);
    drawUnlitMatrix(cr, kMain2MatrixTop, kMain2CellWidth, kMain2CellHeight);
}

void paintMain2Dot(cairo_t* cr) {
    drawMatrixDot(cr, 0, 0, kMain2CellWidth, kMain2CellHeight, withAlpha(kLitInk, kLitDotAlpha),
                  true);
}

} // namespace lumipane::bitmaps
