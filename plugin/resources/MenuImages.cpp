// The configuration screen and the text message screen: captions, the unlit
// character grids under every character position they use, and their keys.

#include "BitmapPainters.h"
#include "Canvas.h"
#include "IconButtons.h"
#include "LcdArt.h"
#include "LcdLayout.h"
#include "Typeface.h"

namespace lumipane::bitmaps {

namespace {

constexpr const char* kSettingCaptions[8] = {
    "DISPLAY TIME",  "LCD CONTRAST",     "LCD COLOR",      "DEVICE ID",
    "BAR ANIMATION", "BAR DISPLAY TYPE", "PEAK HOLD TYPE", "SYSEX FORMT",
};
constexpr int kCaptionTops[4] = {1, 62, 123, 184};
constexpr int kColumnWidth = 219; // a caption never runs into the next column

// Panels behind the text field and the hex text: darker glass, like the
// recessed areas of a module's display window.
constexpr Rgba kPanelInk{0, 0, 0, 0.16};

void roundedPanel(cairo_t* cr, double x, double y, double w, double h) {
    roundedRect(cr, x, y, w, h, 2);
    setColour(cr, kPanelInk);
    cairo_fill(cr);
}

} // namespace

void paintMenu1(cairo_t* cr) {
    for (const SettingRow& row : kSettingRows)
        for (int position = row.firstPosition; position < kSettingPositions; ++position)
            drawCharCellGrid(cr, settingCellX(row, position), row.top, kUnlitInk);
}

void paintMenu1Label(cairo_t* cr) {
    setColour(cr, kBlack);
    useCaptionFont(cr, Weight::Bold, kCaptionHeight);
    for (int i = 0; i < 8; ++i) {
        const int x = i < 4 ? kCaptionLeftX : kCaptionRightX;
        drawCaption(cr, kSettingCaptions[i], x, kCaptionTops[i % 4], Align::Left, kColumnWidth);
    }
}

void paintMenu2(cairo_t* cr) {
    for (int top : kMessageLineTops)
        for (int k = 0; k < 16; ++k)
            drawCharCellGrid(cr, messageCellX(k), top, kUnlitInk);
    // Text field (45, 139)-(402, 155) and hex box (13, 169), 421 x 57, each with a margin.
    roundedPanel(cr, 43, 136, 361, 22);
    roundedPanel(cr, 11, 167, 425, 61);
}

void paintMenu2Label(cairo_t* cr) {
    setColour(cr, kBlack);
    useCaptionFont(cr, Weight::Bold, kCaptionHeight);
    drawCaption(cr, "TEXT MESSAGE SYS-EX EDITOR", 1, 1, Align::Left, kItemWidth - 2);
    // A one-pixel frame on the pixel columns 0 and 446 and the rows 123 and 238.
    cairo_rectangle(cr, 0.5, 123.5, 446, 115);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void paintTextExportButton(cairo_t* cr) {
    paintIconKey(cr, [](cairo_t* cr) { drawExchangeIcon(cr, true); });
}

void paintTextImportButton(cairo_t* cr) {
    paintIconKey(cr, [](cairo_t* cr) { drawExchangeIcon(cr, false); });
}

void paintTextHexButton(cairo_t* cr) {
    paintShadeButton(cr, 65);
}

} // namespace lumipane::bitmaps
