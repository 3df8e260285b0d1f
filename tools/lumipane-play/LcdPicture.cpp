/*
 * Turns one captured display frame, with the settings it was captured under, into the LCD's dot
 * rows and text line. pictureOf copies the text, then either copies the shown dot page or, when no
 * page is shown and the level meter is on, draws one bar per column through drawLevelBars, which
 * sets or clears single dots through setBarCell. With neither, the rows stay blank. lookOf gathers
 * those settings from the engine.
 */
#include "LcdPicture.h"

namespace lumipane::play {
namespace {

constexpr int kColumns = 16;

// Sets the dot of a bar cell; k counts from the bar's base, which is the
// bottom row unless the meter style hangs bars from the top.
void setBarCell(LcdPicture& picture, int column, int k, bool fromTop, bool lit) {
    if (k < 0 || k >= kPageRows)
        return;
    // Example: k 0 is row 15 for bars standing on the bottom, and row 0 with fromTop.
    const int row = fromTop ? k : kPageRows - 1 - k;
    const uint16_t bit = uint16_t(0x8000u >> column);
    if (lit)
        picture.rows[row] |= bit;
    else
        picture.rows[row] &= uint16_t(~bit);
}

void drawLevelBars(LcdPicture& picture, const DisplayFrame& frame, const LcdLook& look) {
    const int type = look.levelMeterType;
    // Bit 0 set darkens the cells below the level, bit 2 set darkens the level cell and lights the
    // cells above it, and bit 1 hangs the bars from the top.
    const bool litBelow = (type & 1) == 0;
    const bool litAtLevel = (type & 4) == 0;
    const bool litAbove = (type & 4) != 0;
    const bool fromTop = (type & 2) != 0;
    for (int x = 0; x < kColumns; ++x) {
        // Capture clamps bars to 0..15; keep any other value inside the column.
        int level = frame.bars[x];
        if (level > 15)
            level = 15;
        for (int k = 0; k < level; ++k)
            setBarCell(picture, x, k, fromTop, litBelow);
        const int j = level > 0 ? level : 0;
        setBarCell(picture, x, j, fromTop, litAtLevel);
        for (int k = j + 1; k < kPageRows; ++k)
            setBarCell(picture, x, k, fromTop, litAbove);
        // Once a bar is up, the base cell takes the level cell's state: with type 1 and level 5
        // the column shows dots at cells 0 and 5 only.
        if (level > 0)
            setBarCell(picture, x, 0, fromTop, litAtLevel);
    }
    // Peak dots take the level cell's state, and & 15 keeps their index inside the column's 16
    // cells.
    if (look.peakMode != 0) {
        for (int x = 0; x < kColumns; ++x)
            setBarCell(picture, x, frame.peaks[x] & 15, fromTop, litAtLevel);
    }
}

} // namespace

LcdLook lookOf(const DisplayEngine& engine) {
    LcdLook look;
    look.lcdColor = engine.lcdColor;
    look.lcdContrast = engine.lcdContrast;
    look.levelMeterOn = engine.levelMeterOn;
    look.levelMeterType = engine.levelMeterType;
    look.peakMode = engine.peakMode;
    return look;
}

LcdPicture pictureOf(const DisplayFrame& frame, const LcdLook& look) {
    LcdPicture picture;
    picture.shownPage = frame.shownPage;
    for (int i = 0; i < kTextLineLength; ++i)
        picture.text[i] = frame.text[i];
    if (frame.shownPage >= 0) {
        for (int r = 0; r < kPageRows; ++r)
            picture.rows[r] = uint16_t(frame.rows[r]);
    } else if (look.levelMeterOn != 0) {
        drawLevelBars(picture, frame, look);
    }
    return picture;
}

char lcdCharacter(char byte) {
    const int code = static_cast<unsigned char>(byte) & 0x7F;
    if (code < 0x20)
        return ' ';
    if (code == 0x7F)
        return '#';
    return char(code);
}

} // namespace lumipane::play
