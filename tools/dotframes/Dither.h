#pragma once
// Cells of ink to lit and unlit dots: a threshold (a given grey level, or Otsu's
// choice), ordered dithering with a 4 x 4 Bayer matrix, or Floyd-Steinberg error
// diffusion; and, for animations, steady dots that do not flicker.

#include <array>
#include <cstdint>

#include "PageCells.h"

namespace dotframes {

// Dot page rows as the engine keeps them: bit 15 the leftmost dot, row 0 the top.
using PageRows = std::array<std::uint32_t, kDots>;

enum class DitherMode { None, Bayer, Floyd };

inline constexpr int kAutoThreshold = -1;

struct QuantiseOptions {
    DitherMode dither = DitherMode::None;
    // Grey level 0..255 (as a picture editor shows it): pixels at or below it are
    // dark, the others light. kAutoThreshold: Otsu's level for each page.
    int threshold = kAutoThreshold;
    bool invert = false; // light pixels light the dots
};

// The grey level 0..255 of a cell as a picture editor would show it.
int cellLevel(float ink, bool invert);

// Otsu's threshold over a histogram of grey levels: the level t that best splits
// "at or below t" from "above t". A histogram with one level gives 127.
int otsuThreshold(const std::array<int, 256>& histogram);

PageRows quantiseCells(const Cells& cells, const QuantiseOptions& options);

inline bool dotLit(const PageRows& rows, int row, int column) {
    return (rows[std::size_t(row)] >> (15 - column)) & 1u;
}

// Keeps a dot as it is until the ink under it has moved more than `margin` (0..1)
// from the value it had when the dot was last set, so dithered patterns of a still
// or slowly changing scene do not shimmer from frame to frame.
class SteadyDots {
  public:
    explicit SteadyDots(float margin) : margin(margin) {}
    PageRows apply(const PageRows& fresh, const Cells& cells);

  private:
    float margin;
    bool started = false;
    PageRows shown{};
    Cells reference{};
};

} // namespace dotframes
