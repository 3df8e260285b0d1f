#pragma once
// The small square keys drawn on the LCD (30 x 30 per state): released, an
// outlined key with a black icon; pressed, a solid key with the icon cut out
// so the backlight shines through it.

#include <cairo.h>

namespace lumipane::bitmaps {

inline constexpr int kIconKeySize = 30;

// Draws the icon in 30 x 30 key coordinates with the current source and operator.
using IconShape = void (*)(cairo_t* cr);

// Paints both states of a 30 x 60 key image.
void paintIconKey(cairo_t* cr, IconShape icon);

// "EX" over a triangle pointing up (export) or down (import).
void drawExchangeIcon(cairo_t* cr, bool pointsUp);

// A message-area button: transparent when released, black at 60 % when pressed.
void paintShadeButton(cairo_t* cr, int stateHeight);

} // namespace lumipane::bitmaps
