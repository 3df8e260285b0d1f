#pragma once
// What the editor tests look for on the emulated LCD: where each dot's centre lies in
// the editor's picture, whether the pixel there shows a lit dot, and the display
// messages that light dots.

#include <cstdint>
#include <vector>

#include "DisplayEngine.h"
#include "GuiTypes.h"

namespace lumipane::test {

// The display area's top-left corner in the editor.
inline constexpr double kDisplayLeft = 16;
inline constexpr double kDisplayTop = 32;

// Centre of the dot at (row, column) of "Dot Matrix" (layout 1) or "Dot Matrix + Text"
// (layout 2), in editor coordinates.
inline lumigui::CPoint dotCentre(int layout, int row, int column) {
    const double x = kDisplayLeft + column * 28 + 14;
    if (layout == 1)
        return {x, kDisplayTop + row * 15 + 7};
    return {x, kDisplayTop + 48 + row * 12 + 6};
}

inline double luminance(const lumigui::CColor& c) {
    return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
}

// A lit dot covers the backlight with a nearly opaque dark cell; an unlit one shows a
// faint pattern over it.
inline bool looksLit(const lumigui::CColor& pixel, const lumigui::CColor& backlight) {
    return luminance(pixel) < 0.7 * luminance(backlight);
}

// An R-Format dot-page message for `page` with these rows (bit 15 is the left column).
std::vector<uint8_t> dotPageMessage(int page, const uint32_t (&rows)[kPageRows]);

// An R-Format text message showing `text` (1 to 32 characters).
std::vector<uint8_t> textMessage(const char* text);

} // namespace lumipane::test
