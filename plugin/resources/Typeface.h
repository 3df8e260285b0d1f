#pragma once
// Captions in Liberation Sans, found through fontconfig, so that every
// machine draws the same letters; a missing font stops the generator.

#include <cairo.h>

#include <string_view>

namespace lumipane::bitmaps {

enum class Weight { Regular, Bold };
enum class Align { Left, Center, Right };

// Selects Liberation Sans at the size whose capital letters are capHeight
// pixels tall, with fixed rendering options. Throws std::runtime_error when
// the font is not installed (fontconfig would silently substitute another).
void useCaptionFont(cairo_t* cr, Weight weight, double capHeight);

// Draws text in the current colour with the tops of its capitals on `top`.
// x is the left edge, centre or right edge as `align` says; a text wider than
// maxWidth is narrowed horizontally to fit (maxWidth 0: no limit).
void drawCaption(cairo_t* cr, std::string_view text, double x, double top, Align align,
                 double maxWidth = 0);

// Width the text would take in the current font, before any narrowing.
double captionWidth(cairo_t* cr, std::string_view text);

// Frees the fonts and fontconfig's caches (so leak checkers see a clean exit).
void releaseTypefaces();

} // namespace lumipane::bitmaps
