/*
 * Turns a frame's grid of ink cells into page rows with one bit per dot. quantiseCells offers
 * three modes: a plain threshold (fixed, or chosen by Otsu's method from the frame's histogram), 4
 * × 4 ordered dithering, and Floyd–Steinberg error diffusion. SteadyDots sits after it across
 * frames: it keeps each dot as shown until its cell has moved far enough, which stops dots
 * flickering on small changes.
 */
#include "Dither.h"

#include <cmath>

#include "Picture.h"

namespace dotframes {
namespace {

// Thresholds of the 4 x 4 ordered-dither matrix, in sixteenths.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Column 0 is bit 15, so a row's leftmost dot is its most significant bit.
void setDot(PageRows& rows, int row, int column) {
    rows[std::size_t(row)] |= 1u << (15 - column);
}

} // namespace

int cellLevel(float ink, bool invert) {
    // Without invert the lightness (1 - ink) is converted, so full ink gives the dark end of
    // srgbLevel. The result indexes a 256-entry histogram, so it has to fall within 0 to 255.
    return int(std::lround(srgbLevel(invert ? ink : 1.0 - ink)));
}

int otsuThreshold(const std::array<int, 256>& histogram) {
    double total = 0, weightedTotal = 0;
    for (int level = 0; level < 256; ++level) {
        total += histogram[std::size_t(level)];
        weightedTotal += double(level) * histogram[std::size_t(level)];
    }
    double below = 0, weightedBelow = 0, best = 0;
    int firstBest = -1, lastBest = -1;
    // A level counts as "below" when it is at or under the threshold, matching the `<=` test in
    // quantiseCells. Level 255 is left out because it would leave nothing above.
    for (int level = 0; level < 255; ++level) {
        below += histogram[std::size_t(level)];
        weightedBelow += double(level) * histogram[std::size_t(level)];
        const double above = total - below;
        if (below == 0 || above == 0)
            continue;
        const double meanGap = weightedBelow / below - (weightedTotal - weightedBelow) / above;
        const double between = below * above * meanGap * meanGap;
        // The relative tolerance of 1e-12 treats rounding-level differences as ties. A clear
        // improvement resets the stretch, and a tie extends it.
        if (between > best * (1 + 1e-12)) {
            best = between;
            firstBest = lastBest = level;
        } else if (between >= best * (1 - 1e-12)) {
            lastBest = level;
        }
    }
    // A flat stretch of equally good levels (the empty gap between two groups):
    // its middle keeps the split clear of both.
    return firstBest < 0 ? 127 : (firstBest + lastBest) / 2;
}

PageRows quantiseCells(const Cells& cells, const QuantiseOptions& options) {
    PageRows rows{};
    switch (options.dither) {
    case DitherMode::None: {
        std::array<int, kDots * kDots> levels{};
        std::array<int, 256> histogram{};
        for (std::size_t i = 0; i < cells.size(); ++i) {
            levels[i] = cellLevel(cells[i], options.invert);
            ++histogram[std::size_t(levels[i])];
        }
        const int threshold =
            options.threshold == kAutoThreshold ? otsuThreshold(histogram) : options.threshold;
        for (int i = 0; i < kDots * kDots; ++i) {
            const bool dark = levels[std::size_t(i)] <= threshold;
            // A dot is set when the cell is dark, or when it is light and invert is set.
            if (dark != options.invert)
                setDot(rows, i / kDots, i % kDots);
        }
        break;
    }
    case DitherMode::Bayer:
        for (int row = 0; row < kDots; ++row)
            for (int column = 0; column < kDots; ++column)
                if (cells[std::size_t(row * kDots + column)] >
                    (kBayer[row % 4][column % 4] + 0.5f) / 16.0f)
                    setDot(rows, row, column);
        break;
    case DitherMode::Floyd: {
        // The copy takes the spread error, so the caller's cells stay unchanged.
        Cells ink = cells;
        for (int row = 0; row < kDots; ++row) {
            for (int column = 0; column < kDots; ++column) {
                const float value = ink[std::size_t(row * kDots + column)];
                const bool lit = value >= 0.5f;
                if (lit)
                    setDot(rows, row, column);
                const float error = value - (lit ? 1.0f : 0.0f);
                // The weights sum to one (7 + 3 + 5 + 1 sixteenths). Shares that fall off the
                // right, left or bottom edge are dropped; rows above are never reached. An unlit
                // cell of 0.3 passes 0.3 × 7/16 ≈ 0.13 to its right neighbour.
                const auto spread = [&](int r, int c, float share) {
                    if (r < kDots && c >= 0 && c < kDots)
                        ink[std::size_t(r * kDots + c)] += error * share;
                };
                spread(row, column + 1, 7.0f / 16);
                spread(row + 1, column - 1, 3.0f / 16);
                spread(row + 1, column, 5.0f / 16);
                spread(row + 1, column + 1, 1.0f / 16);
            }
        }
        break;
    }
    }
    return rows;
}

PageRows SteadyDots::apply(const PageRows& fresh, const Cells& cells) {
    // The first frame is taken whole and becomes both what is shown and the reference.
    if (!started) {
        started = true;
        shown = fresh;
        reference = cells;
        return shown;
    }
    for (int i = 0; i < kDots * kDots; ++i) {
        // A cell is compared with its value when its dot last changed, not with the frame before.
        // With a margin of 0.1, a cell moving 0.04 each frame keeps its dot until the third frame,
        // when it is 0.12 away.
        if (std::fabs(cells[std::size_t(i)] - reference[std::size_t(i)]) <= margin)
            continue;
        const int row = i / kDots, column = i % kDots;
        const std::uint32_t bit = 1u << (15 - column);
        shown[std::size_t(row)] =
            (shown[std::size_t(row)] & ~bit) | (fresh[std::size_t(row)] & bit);
        // The reference moves only when a dot takes its fresh bit, so slow drift adds up until it
        // crosses the margin.
        reference[std::size_t(i)] = cells[std::size_t(i)];
    }
    return shown;
}

} // namespace dotframes
