/*
 * Reduces a Picture to 16 x 16 ink cells by area averaging. For each axis, place decides which
 * source pixels map onto which span of dot positions, given the fit mode and dot shape. axisSpans
 * turns that mapping into, for each dot, the run of pixels under it and the share each pixel
 * covers. refreshCells then weights every pixel's ink by its column share times its row share and
 * sums them. Dots outside the placed picture get no pixels and stay 0.
 */
#include "PageCells.h"

#include <algorithm>
#include <vector>

namespace dotframes {
namespace {

// The source pixels under one dot along one axis, with the share of the dot each
// covers (shares of a dot sum to 1 where the picture covers it entirely).
struct DotSpan {
    // Index of the first source pixel under the dot.
    int first = 0;
    // One share per pixel from first on; empty for a dot the picture does not reach, such as one
    // in a letterbox band.
    std::vector<float> shares;
};

// Source pixels [sourceStart, sourceEnd) land on dot positions [dotStart, dotEnd).
std::array<DotSpan, kDots> axisSpans(double sourceStart, double sourceEnd, double dotStart,
                                     double dotEnd, int sourceLength) {
    std::array<DotSpan, kDots> spans;
    // Source pixels per dot position. For example, 40 pixels over all 16 dots gives 2.5. Dot 1
    // then covers [2.5, 5.0): first 2, last 4, shares 0.5/2.5 = 0.2, then 0.4 and 0.4, summing to
    // 1.
    const double pixelsPerDot = (sourceEnd - sourceStart) / (dotEnd - dotStart);
    for (int dot = 0; dot < kDots; ++dot) {
        const double from = std::max<double>(dot, dotStart);
        const double to = std::min<double>(dot + 1, dotEnd);
        // Dots outside [dotStart, dotEnd) keep an empty span.
        if (to <= from)
            continue;
        const double a = sourceStart + (from - dotStart) * pixelsPerDot;
        const double b = sourceStart + (to - dotStart) * pixelsPerDot;
        const int first = std::clamp(int(a), 0, sourceLength - 1);
        // The small epsilon keeps a span that ends exactly on a pixel edge, such as b = 5.0, from
        // taking pixel 5 with a zero share. Clamping to first keeps at least one pixel.
        const int last = std::clamp(int(b - 1e-9), first, sourceLength - 1);
        DotSpan& span = spans[std::size_t(dot)];
        span.first = first;
        for (int pixel = first; pixel <= last; ++pixel) {
            const double overlap = std::min<double>(pixel + 1, b) - std::max<double>(pixel, a);
            span.shares.push_back(float(std::max(overlap, 0.0) / pixelsPerDot));
        }
    }
    return spans;
}

struct Placement {
    double sourceStart, sourceEnd, dotStart, dotEnd;
};

// Where the picture goes along one axis: `length` pixels on it and `otherLength` on
// the other, with dots `dotLength` pixels long on it and `otherDotLength` on the other.
Placement place(FitMode mode, int length, int otherLength, int dotLength, int otherDotLength) {
    // Whether the picture, measured in dots, is at least as long on this axis.
    const bool longer =
        std::int64_t(length) * otherDotLength >= std::int64_t(otherLength) * dotLength;
    // Stretch maps all pixels onto all 16 dots. Fill, when the picture is longer on this axis,
    // crops it here, centred, to the length that matches the other axis in dot units; otherwise it
    // keeps the axis whole. For example, 320 x 160 with square dots fills with x pixels 80..240
    // and all of y.
    switch (mode) {
    case FitMode::Stretch:
        return {0, double(length), 0, kDots};
    case FitMode::Fill: {
        const double side =
            longer ? double(otherLength) * dotLength / otherDotLength : double(length);
        const double start = (length - side) / 2;
        return {start, start + side, 0, kDots};
    }
    case FitMode::Fit:
        break;
    }
    // Fit keeps every pixel and, on the shorter axis, narrows the dot range in proportion, centred
    // between unlit bands. The same 320 x 160 picture uses all 16 columns but only rows 4..12.
    const double size = longer ? double(kDots)
                               : double(kDots) * (double(length) * otherDotLength) /
                                     (double(otherLength) * dotLength);
    const double start = (kDots - size) / 2;
    return {0, double(length), start, start + size};
}

// Whether the span's pixels [first, first + count) overlap [from, to), so the area's right and
// bottom edges are exclusive; an empty span meets nothing.
bool meets(const DotSpan& span, int from, int to) {
    return !span.shares.empty() && span.first < to && span.first + int(span.shares.size()) > from;
}

} // namespace

// Computes every cell from scratch; the pixel count is thrown away.
Cells pictureCells(const Picture& picture, FitMode mode, bool invert, DotShape dot) {
    Cells cells{};
    std::int64_t pixelsRead = 0;
    refreshCells(cells, picture, mode, invert, dot, nullptr, pixelsRead);
    return cells;
}

void refreshCells(Cells& cells, const Picture& picture, FitMode mode, bool invert, DotShape dot,
                  const std::vector<PixelRect>* changed, std::int64_t& pixelsRead) {
    // An empty picture gives all cells 0.
    if (picture.width <= 0 || picture.height <= 0) {
        cells = {};
        return;
    }
    // The same place call serves both axes with the roles swapped, so the dot's width pairs with
    // the picture's width and its height with the height.
    const Placement px = place(mode, picture.width, picture.height, dot.width, dot.height);
    const Placement py = place(mode, picture.height, picture.width, dot.height, dot.width);
    const auto columns =
        axisSpans(px.sourceStart, px.sourceEnd, px.dotStart, px.dotEnd, picture.width);
    const auto rows =
        axisSpans(py.sourceStart, py.sourceEnd, py.dotStart, py.dotEnd, picture.height);

    std::array<float, kDots> rowInk{};
    for (int dotRow = 0; dotRow < kDots; ++dotRow) {
        const DotSpan& rowSpan = rows[std::size_t(dotRow)];
        // The dots of this row to redo.
        std::array<bool, kDots> redo{};
        bool any = false;
        for (int dot = 0; dot < kDots; ++dot) {
            const DotSpan& span = columns[std::size_t(dot)];
            // With no change list every dot is redone; with an empty list none is.
            bool touched = changed == nullptr;
            for (std::size_t i = 0; !touched && i < changed->size(); ++i) {
                const PixelRect& area = (*changed)[i];
                touched =
                    meets(rowSpan, area.top, area.bottom) && meets(span, area.left, area.right);
            }
            redo[std::size_t(dot)] = touched;
            any = any || touched;
        }
        if (!any)
            continue;
        // Cells to redo are reset to 0 and then built up row by row. For each source row under
        // this dot row, rowInk holds each dot's share-weighted ink across its columns, and that
        // sum is then added with the row's share.
        float* cellRow = &cells[std::size_t(dotRow * kDots)];
        for (int dot = 0; dot < kDots; ++dot)
            if (redo[std::size_t(dot)])
                cellRow[dot] = 0;
        for (std::size_t r = 0; r < rowSpan.shares.size(); ++r) {
            const std::uint16_t* source =
                &picture.lumaAlpha[std::size_t(rowSpan.first + int(r)) * picture.width * 2];
            for (int dot = 0; dot < kDots; ++dot) {
                if (!redo[std::size_t(dot)])
                    continue;
                const DotSpan& span = columns[std::size_t(dot)];
                const std::uint16_t* pixel = source + std::size_t(span.first) * 2;
                float sum = 0;
                for (std::size_t c = 0; c < span.shares.size(); ++c, pixel += 2) {
                    const int luma = pixel[0];
                    const int alpha = pixel[1];
                    // Without invert, ink is alpha minus luminance, floored at 0: an opaque black
                    // pixel (0, 65535) gives 65535 and an opaque white one gives 0.
                    sum += span.shares[c] * float(invert ? luma : std::max(alpha - luma, 0));
                }
                rowInk[std::size_t(dot)] = sum;
                // Counts pixels once per dot and source row read.
                pixelsRead += std::int64_t(span.shares.size());
            }
            const float rowShare = rowSpan.shares[r];
            for (int dot = 0; dot < kDots; ++dot)
                if (redo[std::size_t(dot)])
                    cellRow[dot] += rowShare * rowInk[std::size_t(dot)];
        }
        // Shares sum to at most 1 on each axis, so dividing by 65535 brings a fully inked cell to
        // 1; the clamp only bounds rounding.
        for (int dot = 0; dot < kDots; ++dot)
            if (redo[std::size_t(dot)])
                cellRow[dot] = std::clamp(cellRow[dot] / 65535.0f, 0.0f, 1.0f);
    }
}

} // namespace dotframes
