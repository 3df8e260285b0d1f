#pragma once
// A picture reduced to 16 x 16 cells of "ink": how much of a cell would be lit if a
// dot could be partly lit, 0..1 in linear light. Each cell is the area average of
// the picture under it, so a fine pattern turns into its true mean brightness.

#include <array>
#include <cstdint>

#include "Picture.h"

namespace dotframes {

inline constexpr int kDots = 16;
using Cells = std::array<float, kDots * kDots>; // row-major, row 0 at the top

enum class FitMode {
    Fit,    // the whole picture, letterboxed; the bands are unlit
    Fill,   // a centred square crop fills the page
    Stretch // the whole picture squeezed to the square
};

// Ink of a pixel: dark pixels light dots (1 - luminance), or with `invert` light ones
// (luminance); transparent parts never light a dot.
Cells pictureCells(const Picture& picture, FitMode mode, bool invert);

} // namespace dotframes
