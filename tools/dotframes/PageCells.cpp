#include "PageCells.h"

#include <algorithm>
#include <vector>

namespace dotframes {
namespace {

// The source pixels under one dot along one axis, with the share of the dot each
// covers (shares of a dot sum to 1 where the picture covers it entirely).
struct DotSpan {
    int first = 0;
    std::vector<float> shares;
};

// Source pixels [sourceStart, sourceEnd) land on dot positions [dotStart, dotEnd).
std::array<DotSpan, kDots> axisSpans(double sourceStart, double sourceEnd, double dotStart,
                                     double dotEnd, int sourceLength) {
    std::array<DotSpan, kDots> spans;
    const double pixelsPerDot = (sourceEnd - sourceStart) / (dotEnd - dotStart);
    for (int dot = 0; dot < kDots; ++dot) {
        const double from = std::max<double>(dot, dotStart);
        const double to = std::min<double>(dot + 1, dotEnd);
        if (to <= from)
            continue;
        const double a = sourceStart + (from - dotStart) * pixelsPerDot;
        const double b = sourceStart + (to - dotStart) * pixelsPerDot;
        const int first = std::clamp(int(a), 0, sourceLength - 1);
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

// Where the picture goes along one axis.
Placement place(FitMode mode, int length, int otherLength) {
    switch (mode) {
    case FitMode::Stretch:
        return {0, double(length), 0, kDots};
    case FitMode::Fill: {
        const double side = std::min(length, otherLength);
        const double start = (length - side) / 2;
        return {start, start + side, 0, kDots};
    }
    case FitMode::Fit:
        break;
    }
    const double size = double(kDots) * length / std::max(length, otherLength);
    const double start = (kDots - size) / 2;
    return {0, double(length), start, start + size};
}

} // namespace

Cells pictureCells(const Picture& picture, FitMode mode, bool invert) {
    Cells cells{};
    if (picture.width <= 0 || picture.height <= 0)
        return cells;
    const Placement px = place(mode, picture.width, picture.height);
    const Placement py = place(mode, picture.height, picture.width);
    const auto columns =
        axisSpans(px.sourceStart, px.sourceEnd, px.dotStart, px.dotEnd, picture.width);
    const auto rows =
        axisSpans(py.sourceStart, py.sourceEnd, py.dotStart, py.dotEnd, picture.height);

    std::vector<float> ink(std::size_t(picture.width));
    std::array<float, kDots> rowInk{};
    for (int dotRow = 0; dotRow < kDots; ++dotRow) {
        const DotSpan& rowSpan = rows[std::size_t(dotRow)];
        for (std::size_t r = 0; r < rowSpan.shares.size(); ++r) {
            const std::uint16_t* source =
                &picture.lumaAlpha[std::size_t(rowSpan.first + int(r)) * picture.width * 2];
            for (int x = 0; x < picture.width; ++x) {
                const int luma = source[x * 2];
                const int alpha = source[x * 2 + 1];
                ink[std::size_t(x)] = float(invert ? luma : std::max(alpha - luma, 0));
            }
            for (int dot = 0; dot < kDots; ++dot) {
                const DotSpan& span = columns[std::size_t(dot)];
                float sum = 0;
                for (std::size_t c = 0; c < span.shares.size(); ++c)
                    sum += span.shares[c] * ink[std::size_t(span.first) + c];
                rowInk[std::size_t(dot)] = sum;
            }
            const float rowShare = rowSpan.shares[r];
            for (int dot = 0; dot < kDots; ++dot)
                cells[std::size_t(dotRow * kDots + dot)] += rowShare * rowInk[std::size_t(dot)];
        }
    }
    for (float& cell : cells)
        cell = std::clamp(cell / 65535.0f, 0.0f, 1.0f);
    return cells;
}

} // namespace dotframes
