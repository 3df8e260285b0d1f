/*
 * Builds off-screen pictures of the editor. Each screen fills its backlight colour, opens a group
 * translated to the display item, and places catalog bitmaps and dot or character slices into that
 * group. It then composites the group at the contrast alpha and lays the glass texture and the
 * navigation keys on top. Each placed image is painted anew from the bitmap catalog by name.
 * renderScreensPreview tiles the six screens into one canvas of two columns and three rows.
 */
#include "Preview.h"

#include "BitmapCatalog.h"
#include "LcdArt.h"
#include "LcdColors.h"
#include "LcdLayout.h"
#include "Typeface.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lumipane::bitmaps {

namespace {

constexpr int kEditorWidth = 480;
constexpr int kEditorHeight = 288;
constexpr int kDisplayX = 16;
constexpr int kDisplayY = 32;
constexpr int kDefaultContrast = 12;

// Two beamed eighth notes, one row word per dot row, bit 15 leftmost.
constexpr uint16_t kNotesPage[kMatrixSize] = {
    0x0000, 0x07FE, 0x07FE, 0x0402, 0x0402, 0x0402, 0x0402, 0x0402,
    0x0402, 0x0402, 0x3C3E, 0x7C7E, 0x7C7E, 0x383C, 0x0000, 0x0000,
};

// Finds the name in the catalog and paints a canvas of the catalog's size; a canvas that is not ok
// is returned unpainted, and an unknown name yields a 0 x 0 canvas.
Canvas drawn(std::string_view name) {
    for (const BitmapEntry& bitmap : bitmapCatalog()) {
        if (bitmap.name == name) {
            Canvas canvas(bitmap.width, bitmap.height);
            if (canvas.ok())
                bitmap.paint(canvas.context());
            return canvas;
        }
    }
    return Canvas(0, 0);
}

// Paints one slice (state or frame) of an image stacked vertically.
void place(cairo_t* cr, std::string_view name, double x, double y, int sliceHeight = 0,
           int slice = 0) {
    Canvas image = drawn(name);
    if (!image.ok())
        return;
    // Slice n of height h is shown by moving the source up by n * h under a clip h tall; e.g.
    // slice 1 of a 16-pixel key puts source rows 16-31 at y.
    const int height = sliceHeight > 0 ? sliceHeight : image.height();
    cairo_save(cr);
    cairo_rectangle(cr, x, y, image.width(), height);
    cairo_clip(cr);
    cairo_set_source_surface(cr, image.surface(), x, y - double(slice) * height);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Contrast 12 gives 12 / 31 + 0.25, about 0.637; contrast 0 gives 0.25.
double contrastAlpha(int contrast) {
    return float(contrast) / 31.0f + 0.25f;
}

void fillBacklight(cairo_t* cr, int colourIndex) {
    // The entry holds red, green and blue in bits 16-23, 8-15 and 0-7, each scaled to 0..1.
    const uint32_t rgb = lcdColorTable[colourIndex].rgb;
    fillRect(
        cr, 0, 0, kEditorWidth, kEditorHeight,
        Rgba{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1});
}

// The glass and the navigation strip over everything; `pressedKey` -1 for none.
void finishEditor(cairo_t* cr, int pressedKey) {
    place(cr, "DisplayTexture.png", 0, 0);
    const char* keys[3] = {"btn_main.png", "btn_menu.png", "btn_edit.png"};
    for (int i = 0; i < 3; ++i)
        place(cr, keys[i], 160 * i, 0, 16, i == pressedKey ? 1 : 0);
}

void beginItem(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, kDisplayX, kDisplayY);
    // Everything up to endItem collects in one group, so the item is dimmed as a single layer. The
    // save here is balanced by the restore in endItem, so the two calls must pair.
    cairo_push_group(cr);
}

void endItem(cairo_t* cr, double alpha) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// A character cell as the editor's glyph rule shows it.
void placeChar(cairo_t* cr, char ch, int x, int y) {
    // Masking keeps codes in 0..127, and codes below 32 draw nothing. For example 'A' (65) shows
    // slice 33, which is source rows 1155-1189 of the charset image.
    const int code = ch & 0x7F;
    if (code >= 32)
        place(cr, "charset.png", x, y, kCharCellHeight, code - 32);
}

// Text drawn by the editor's own font (Arial on the host; Liberation Sans here).
void hostText(cairo_t* cr, std::string_view text, double x, double y, double size) {
    setColour(cr, kBlack);
    // The size sets the capital height: 14 asks for 10.024, which useCaptionFont rounds to 10
    // rasterised rows.
    useCaptionFont(cr, Weight::Regular, size * 0.716);
    drawCaption(cr, text, x, y, Align::Left);
}

void drawMatrixPage(cairo_t* cr, std::string_view dot, int cellW, int cellH, int top,
                    const uint16_t* rows) {
    // Bit 15 - c of row word r lights column c, so 0x8001 lights columns 0 and 15; each lit dot
    // places a whole dot image at its cell.
    for (int r = 0; r < kMatrixSize; ++r)
        for (int c = 0; c < kMatrixSize; ++c)
            if ((rows[r] >> (15 - c)) & 1)
                place(cr, dot, c * cellW, top + r * cellH);
}

void renderMain1(cairo_t* cr) {
    fillBacklight(cr, 0);
    beginItem(cr);
    place(cr, "main1.png", 0, 0);
    drawMatrixPage(cr, "main1Dot.png", kMain1CellWidth, kMain1CellHeight, 0, kNotesPage);
    endItem(cr, contrastAlpha(kDefaultContrast));
    finishEditor(cr, -1);
}

void renderMain2(cairo_t* cr) {
    constexpr int kLevels[kMatrixSize] = {11, 8, 13, 6, 9, 4, 7, 2, 5, 10, 3, 0, 0, 0, 0, 0};
    constexpr int kPeaks[kMatrixSize] = {13, 10, 14, 9, 11, 7, 9, 5, 7, 12, 6, 0, 0, 0, 0, 0};
    fillBacklight(cr, 3);
    beginItem(cr);
    place(cr, "main2.png", 0, 0);
    const std::string_view text = "001 Piano 1     ";
    // Every index from 0 to 15 is read, so the text must hold 16 characters.
    for (int i = 0; i < kMatrixSize; ++i)
        placeChar(cr, text[i], main2TextCellX(i), 0);
    // Column c lights rows 15 up to 15 - level, so level 11 fills rows 15 to 4 with 12 dots. One
    // more dot marks the peak at row 15 - peak; a peak of 13 gives row 2.
    for (int c = 0; c < kMatrixSize; ++c) {
        for (int k = 0; k <= kLevels[c]; ++k)
            place(cr, "main2Dot.png", c * kMain2CellWidth,
                  kMain2MatrixTop + (15 - k) * kMain2CellHeight);
        place(cr, "main2Dot.png", c * kMain2CellWidth,
              kMain2MatrixTop + (15 - kPeaks[c]) * kMain2CellHeight);
    }
    endItem(cr, contrastAlpha(kDefaultContrast));
    finishEditor(cr, 0);
}

void renderMenu1(cairo_t* cr) {
    constexpr std::string_view kTexts[8] = {"2.88 Sec", "      13", "  G-Blue", "   17",
                                            "      On", "  Type 1", "  Type 2", "R-Format"};
    fillBacklight(cr, 7);
    // The captions are placed before beginItem, so the contrast alpha does not dim them.
    cairo_save(cr);
    cairo_translate(cr, kDisplayX, kDisplayY);
    place(cr, "menu1label.png", 0, 0);
    cairo_restore(cr);
    beginItem(cr);
    place(cr, "menu1.png", 0, 0);
    for (int i = 0; i < 8; ++i) {
        const SettingRow& row = kSettingRows[i];
        // The loop also stops at the text's end: "   17" in the row starting at position 3 places
        // only positions 3 and 4.
        for (int k = row.firstPosition; k < kSettingPositions && k < int(kTexts[i].size()); ++k)
            placeChar(cr, kTexts[i][k], settingCellX(row, k), row.top);
    }
    endItem(cr, contrastAlpha(kDefaultContrast));
    finishEditor(cr, 1);
}

void renderMenu2(cairo_t* cr) {
    fillBacklight(cr, 14);
    cairo_save(cr);
    cairo_translate(cr, kDisplayX, kDisplayY);
    place(cr, "menu2label.png", 0, 0);
    cairo_restore(cr);
    beginItem(cr);
    place(cr, "menu2.png", 0, 0);
    const std::string_view text = "Input Text";
    for (int i = 0; i < int(text.size()); ++i)
        placeChar(cr, text[i], messageCellX(i % 16), kMessageLineTops[i / 16]);
    hostText(cr, "Input Text", 47, 142, 14);
    hostText(cr, "F0 41 10 45 12 10 00 00 49 6E 70 75 74 20 54 65 78 74 1B F7", 16, 173, 14);
    place(cr, "edtBtn_11.png", 9, 133, 30, 0);
    place(cr, "edtBtn_10.png", 410, 133, 30, 0);
    endItem(cr, contrastAlpha(kDefaultContrast));
    finishEditor(cr, 1);
}

void renderEditor(cairo_t* cr) {
    fillBacklight(cr, 2);
    beginItem(cr);
    place(cr, "edit1.png", 0, 0);
    const char* keys[8] = {"edtBtn_02.png", "edtBtn_03.png", "edtBtn_04.png", "edtBtn_05.png",
                           "edtBtn_06.png", "edtBtn_07.png", "edtBtn_08.png", "edtBtn_09.png"};
    for (int i = 0; i < 8; ++i)
        place(cr, keys[i], 387 + 32 * (i % 2), 19 + 32 * (i / 2), 30, i == 4 ? 1 : 0);
    place(cr, "edtBtn_01.png", 387, 0, 17, 6);
    place(cr, "edtBtn_13.png", 387, 147, 30, 0);
    place(cr, "edtBtn_14.png", 419, 147, 30, 0);
    drawMatrixPage(cr, "editDot.png", kEditCellWidth, kEditCellHeight, 0, kNotesPage);
    hostText(cr, "F0 41 10 45 12 10 01 00 00 00 00 00 00 00 00 00 00 1F 1F 1F 1F 00 00 ...", 6, 186,
             12);
    endItem(cr, contrastAlpha(kDefaultContrast));
    finishEditor(cr, 2);
}

void renderCredit(cairo_t* cr) {
    fillBacklight(cr, 0);
    cairo_save(cr);
    cairo_translate(cr, kDisplayX, kDisplayY);
    // No group is opened here, so the credit image and its caption are drawn at full strength.
    place(cr, "credit.png", 0, 0);
    setColour(cr, kBlack);
    useCaptionFont(cr, Weight::Regular, 12 * 0.716);
    drawCaption(cr, "23.8.4", 428, 166, Align::Right);
    cairo_restore(cr);
    finishEditor(cr, -1);
}

} // namespace

Canvas renderLcdPreview() {
    Canvas canvas(kEditorWidth, kEditorHeight);
    if (canvas.ok())
        renderMain1(canvas.context());
    return canvas;
}

Canvas renderScreensPreview() {
    constexpr int kGap = 8;
    void (*const screens[6])(cairo_t*) = {renderMain1, renderMain2,  renderMenu1,
                                          renderMenu2, renderEditor, renderCredit};
    // Two 480-wide tiles and an 8-pixel gap make 968 pixels; three 288-tall rows and two gaps make
    // 880.
    Canvas canvas(2 * kEditorWidth + kGap, 3 * kEditorHeight + 2 * kGap);
    if (!canvas.ok())
        return canvas;
    cairo_t* cr = canvas.context();
    fillRect(cr, 0, 0, canvas.width(), canvas.height(), Rgba{0.12, 0.12, 0.13, 1});
    for (int i = 0; i < 6; ++i) {
        cairo_save(cr);
        // Screen i lands in column i % 2 and row i / 2, so screen 3 starts at (488, 296); the clip
        // keeps its drawing inside its tile.
        cairo_translate(cr, (i % 2) * (kEditorWidth + kGap), (i / 2) * (kEditorHeight + kGap));
        cairo_rectangle(cr, 0, 0, kEditorWidth, kEditorHeight);
        cairo_clip(cr);
        screens[i](cr);
        cairo_restore(cr);
    }
    return canvas;
}

} // namespace lumipane::bitmaps
