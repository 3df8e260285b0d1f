#pragma once
// A picture reduced to 16 x 16 cells of "ink": how much of a cell would be lit if a
// dot could be partly lit, 0..1 in linear light. Each cell is the area average of
// the picture under it, so a fine pattern turns into its true mean brightness.

#include <array>
#include <cstdint>
#include <vector>

#include "Picture.h"

namespace dotframes {

inline constexpr int kDots = 16;
using Cells = std::array<float, kDots * kDots>; // row-major, row 0 at the top

enum class FitMode {
    Fit,    // the whole picture, letterboxed; the bands are unlit
    Fill,   // a centred square crop fills the page
    Stretch // the whole picture squeezed to the square
};

// The shape of one dot in the picture's pixels, width by height. LUMIPANE's "Dot
// Matrix" view draws each dot 28 x 15 pixels, so a round picture stays round on the
// display only when fitted to dots of that shape.
struct DotShape {
    int width = 1;
    int height = 1;
};
inline constexpr DotShape kSquareDot{1, 1};
inline constexpr DotShape kDisplayDot{28, 15};

// Ink of a pixel: dark pixels light dots (1 - luminance), or with `invert` light ones
// (luminance); transparent parts never light a dot.
Cells pictureCells(const Picture& picture, FitMode mode, bool invert, DotShape dot = kSquareDot);

// pictureCells into `cells`, redoing only the cells whose pixels meet one of the
// `changed` areas (all of them when null); the other cells must hold this picture's
// values already. Adds the number of pixels it read to `pixelsRead`.
void refreshCells(Cells& cells, const Picture& picture, FitMode mode, bool invert, DotShape dot,
                  const std::vector<PixelRect>* changed, std::int64_t& pixelsRead);

} // namespace dotframes
