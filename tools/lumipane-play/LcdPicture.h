#pragma once
// What the emulated LCD shows for one captured frame: 16 rows of 16 dots and
// the 16-character text line, by the same dot-matrix rules as the editor's
// main display (dot page, or level bars with peak marks in the chosen style).

#include "DisplayEngine.h"

#include <cstdint>

namespace lumipane::play {

// The engine settings that decide how a frame is drawn, read when it is captured.
struct LcdLook {
    int32_t lcdColor = 0;
    int32_t lcdContrast = 12;
    int32_t levelMeterOn = 1;
    int32_t levelMeterType = 0;
    int32_t peakMode = 0;
};

struct LcdPicture {
    int32_t shownPage = -1;          // -1: level bars
    uint16_t rows[kPageRows] = {};   // bit 15 = leftmost dot, row 0 = top
    char text[kTextLineLength] = {}; // as received; see lcdCharacter
};

LcdLook lookOf(const DisplayEngine& engine);

LcdPicture pictureOf(const DisplayFrame& frame, const LcdLook& look);

// The LCD character set as ASCII: the low 7 bits of the byte pick the glyph,
// control codes show blank. 7FH, which has no ASCII glyph, shows as '#'.
char lcdCharacter(char byte);

} // namespace lumipane::play
