// The dot editor: its grid and hex panel, the lit dot, the page indicator
// and the keys of the page operations.

#include "BitmapPainters.h"
#include "Canvas.h"
#include "IconButtons.h"
#include "LcdArt.h"
#include "LcdLayout.h"
#include "Typeface.h"

#include <string>

namespace lumipane::bitmaps {

namespace {

// 20 % and 16 % black, written as the 8-bit steps they become in the PNG.
constexpr Rgba kEditCellInk{0, 0, 0, 51 / 255.0};
constexpr Rgba kHexPanelInk{0, 0, 0, 41 / 255.0};
// Ten frames of 17 pixels stacked give 170, the catalogued height of the 62-wide indicator strip.
constexpr int kIndicatorWidth = 62;
constexpr int kIndicatorFrameHeight = 17;

// Line width, cap and join are set on the context without a save, so they stay in force for later
// strokes on it. The colour is the caller's current source.
void chevron(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr);
}

// A filled triangle covers its exact outline; an outlined one is stroked 1.5 wide and so reaches
// 0.75 beyond its points.
void triangle(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2,
              bool filled) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_close_path(cr);
    if (filled) {
        cairo_fill(cr);
    } else {
        cairo_set_line_width(cr, 1.5);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_stroke(cr);
    }
}

} // namespace

// Each block is one pixel smaller than its cell in each direction, which leaves the transparent
// gap. The panel spans y 179 to 239 and x 0 to 447, inside the 448 x 240 image.
void paintEdit1(cairo_t* cr) {
    // 256 unlit cells one transparent pixel apart, then the hex panel.
    for (int row = 0; row < kMatrixSize; ++row)
        for (int column = 0; column < kMatrixSize; ++column)
            fillRect(cr, column * kEditCellWidth, row * kEditCellHeight, kEditCellWidth - 1,
                     kEditCellHeight - 1, kEditCellInk);
    fillRect(cr, 0, 179, 447, 60, kHexPanelInk);
}

// Sized like one grid block and drawn at the origin, so placing it at a cell's corner covers
// exactly that block.
void paintEditDot(cairo_t* cr) {
    drawShadowedDot(cr, 0, 0, kEditCellWidth - 1, kEditCellHeight - 1, kBlack, 51 / 255.0);
}

// Caption tops sit 4 pixels into each 17-pixel frame, centred at x 31. Page 0 reads "PAGE 1" at y
// 4, and page 9 reads "PAGE 10" at y 157.
void paintPageIndicator(cairo_t* cr) {
    fillRect(cr, 0, 0, kIndicatorWidth, kIndicatorFrameHeight * 10, kBlack);
    setColour(cr, kWhite);
    useCaptionFont(cr, Weight::Bold, 9);
    for (int page = 0; page < 10; ++page) {
        std::string text = "PAGE " + std::to_string(page + 1);
        drawCaption(cr, text, kIndicatorWidth / 2.0, page * kIndicatorFrameHeight + 4,
                    Align::Center);
    }
}

// Two chevrons 7 units apart, with their apexes at x 9 and 16, pointing left; the other scroll
// keys use the same shapes rotated or reflected.
void paintScrollLeftButton(cairo_t* cr) {
    paintIconKey(cr, [](cairo_t* cr) {
        chevron(cr, 14, 9, 9, 15, 14, 21);
        chevron(cr, 21, 9, 16, 15, 21, 21);
    });
}

void paintScrollRightButton(cairo_t* cr) {
    paintIconKey(cr, [](cairo_t* cr) {
        chevron(cr, 9, 9, 14, 15, 9, 21);
        chevron(cr, 16, 9, 21, 15, 16, 21);
    });
}

void paintScrollUpButton(cairo_t* cr) {
    paintIconKey(cr, [](cairo_t* cr) {
        chevron(cr, 9, 14, 15, 9, 21, 14);
        chevron(cr, 9, 21, 15, 16, 21, 21);
    });
}

void paintScrollDownButton(cairo_t* cr) {
    paintIconKey(cr, [](cairo_t* cr) {
        chevron(cr, 9, 9, 15, 14, 21, 9);
        chevron(cr, 9, 16, 15, 21, 21, 16);
    });
}

// A filled triangle left of a bar at x 14 to 16 and its reflection across x 15 in outline, pulled
// in by half a unit.
void paintMirrorButton(cairo_t* cr) {
    paintIconKey(cr, [](cairo_t* cr) {
        triangle(cr, 6, 8, 13, 15, 6, 22, true);
        cairo_rectangle(cr, 14, 6, 2, 18);
        cairo_fill(cr);
        triangle(cr, 24, 8.5, 17.5, 15, 24, 21.5, false);
    });
}

void paintFlipButton(cairo_t* cr) {
    paintIconKey(cr, [](cairo_t* cr) {
        triangle(cr, 8, 6, 22, 6, 15, 13, true);
        cairo_rectangle(cr, 6, 14, 18, 2);
        cairo_fill(cr);
        triangle(cr, 15, 17.5, 21.5, 24, 8.5, 24, false);
    });
}

// A ring, then the half disc from angle π/2 to 3π/2, which in Cairo's downward y runs through the
// left side, so the left half is filled.
void paintInvertButton(cairo_t* cr) {
    paintIconKey(cr, [](cairo_t* cr) {
        cairo_arc(cr, 15, 15, 7.25, 0, 6.2831853);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        cairo_move_to(cr, 15, 15);
        cairo_arc(cr, 15, 15, 7.25, 1.5707963, 4.712389);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
}

// A filled 12-unit square centred on (15, 15).
void paintClearButton(cairo_t* cr) {
    paintIconKey(cr, [](cairo_t* cr) {
        cairo_rectangle(cr, 9, 9, 12, 12);
        cairo_fill(cr);
    });
}

// Import and export share one icon, and its flag selects which of the two variants is drawn.
void paintPageImportButton(cairo_t* cr) {
    paintIconKey(cr, [](cairo_t* cr) { drawExchangeIcon(cr, false); });
}

void paintPageExportButton(cairo_t* cr) {
    paintIconKey(cr, [](cairo_t* cr) { drawExchangeIcon(cr, true); });
}

void paintPageHexButton(cairo_t* cr) {
    paintShadeButton(cr, 60);
}

} // namespace lumipane::bitmaps
