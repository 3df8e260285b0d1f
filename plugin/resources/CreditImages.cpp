// The credit picture and the invisible face of the transparent buttons.

#include "BitmapPainters.h"
#include "Canvas.h"
#include "LcdArt.h"
#include "LcdFont.h"
#include "LcdLayout.h"
#include "Typeface.h"

#include <string_view>

namespace lumipane::bitmaps {

namespace {

constexpr std::string_view kLogo = "LUMIPANE";
constexpr int kLogoDotPitch = 8;
constexpr int kLogoTop = 80;
// The credits stand straight on the backlight (no contrast alpha), so the ink
// is held back to the density of the LCD's own dots.
constexpr Rgba kCreditInk{0.055, 0.05, 0.085, 0.74};

// The version label's area, left empty for the text the editor puts there.
constexpr int kVersionLeft = 328;
constexpr int kVersionTop = 162;

} // namespace

void paintCredit(cairo_t* cr) {
    // The logo in the panel's own 5 x 7 dots, enlarged: a dot per 8 pixels.
    const int letterPitch = (kGlyphColumns + 1) * kLogoDotPitch;
    const int logoWidth = int(kLogo.size()) * letterPitch - kLogoDotPitch;
    const int logoLeft = (kItemWidth - logoWidth) / 2;
    for (size_t i = 0; i < kLogo.size(); ++i) {
        const GlyphRows& glyph = lcdGlyph(kLogo[i] - kFontFirstCode);
        for (int row = 0; row < kGlyphRows; ++row)
            for (int column = 0; column < kGlyphColumns; ++column)
                if (glyphDotLit(glyph, row, column))
                    drawShadowedDot(cr, logoLeft + int(i) * letterPitch + column * kLogoDotPitch,
                                    kLogoTop + row * kLogoDotPitch, kLogoDotPitch - 1,
                                    kLogoDotPitch - 1, kCreditInk, 0.18);
    }

    const int logoBottom = kLogoTop + kGlyphRows * kLogoDotPitch;
    setColour(cr, kCreditInk);
    useCaptionFont(cr, Weight::Bold, 9);
    drawCaption(cr, "GS / XG SOUND MODULE DISPLAY", logoLeft, kLogoTop - 22, Align::Left);

    // A rule under the logo that stops short of the version text.
    fillRect(cr, logoLeft, logoBottom + 14, kVersionLeft - 12 - logoLeft, 1, kCreditInk);
    useCaptionFont(cr, Weight::Regular, 8);
    drawCaption(cr, "DOT MATRIX  ·  LEVEL METER  ·  TEXT", logoLeft, kVersionTop + 5, Align::Left,
                kVersionLeft - 20 - logoLeft);

    useCaptionFont(cr, Weight::Regular, 8);
    drawCaption(cr, "Designed and programmed by the LUMIPANE developers", kItemWidth / 2.0, 226,
                Align::Center);
}

void paintInvisibleFace(cairo_t* cr) {
    // Nothing: the buttons that use it must not be seen.
    (void)cr;
}

} // namespace lumipane::bitmaps
