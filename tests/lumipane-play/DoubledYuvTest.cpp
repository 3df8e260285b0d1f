// The hand conversion of the editor's picture at scale 2: BT.709 limited-range values
// of known colours, each pixel as a 2 x 2 luma block and one chroma sample, only the
// rows asked for written (the others keep the picture before), and a picture's
// changes converted alone giving the planes of the whole picture converted.

#include "DoubledYuv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace lumipane::play {
namespace {

TEST(DoubledYuv, KnownColoursHaveTheirBt709LimitedRangeValues) {
    struct Case {
        uint32_t pixel;
        int y, u, v;
    };
    const Case cases[] = {
        {0xFF000000, 16, 128, 128}, {0xFFFFFFFF, 235, 128, 128}, {0xFF808080, 126, 128, 128},
        {0xFFFF0000, 63, 102, 240}, {0xFF00FF00, 173, 42, 26},   {0xFF0000FF, 32, 240, 118},
        {0x00FFFF00, 219, 16, 138}, // alpha is ignored
    };
    for (const Case& c : cases) {
        const Yuv yuv = yuvOf(c.pixel);
        EXPECT_EQ(int(yuv.y), c.y) << std::hex << c.pixel;
        EXPECT_EQ(int(yuv.u), c.u) << std::hex << c.pixel;
        EXPECT_EQ(int(yuv.v), c.v) << std::hex << c.pixel;
    }
}

TEST(DoubledYuv, WritesEachPixelAsFourLumaSamplesAndOneChromaOnlyInTheRowsAsked) {
    constexpr int kWidth = 3;
    constexpr int kHeight = 3;
    const uint32_t black = 0xFF000000, white = 0xFFFFFFFF, red = 0xFFFF0000;
    const std::vector<uint32_t> pixels = {black, black, black, //
                                          red,   white, white, //
                                          white, red,   black};
    // Strides wider than the rows: the padding must stay untouched.
    constexpr int kYStride = 2 * kWidth + 2;
    constexpr int kCStride = kWidth + 1;
    constexpr uint8_t kOld = 7;
    std::vector<uint8_t> y(size_t(kYStride) * 2 * kHeight, kOld);
    std::vector<uint8_t> u(size_t(kCStride) * kHeight, kOld);
    std::vector<uint8_t> v(size_t(kCStride) * kHeight, kOld);
    writeDoubledRows(pixels.data(), kWidth, 1, 3,
                     YuvPlanes{y.data(), u.data(), v.data(), kYStride, kCStride, kCStride});

    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const bool written = row >= 1;
            const Yuv want = yuvOf(pixels[size_t(row * kWidth + x)]);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    EXPECT_EQ(y[size_t((2 * row + dy) * kYStride + 2 * x + dx)],
                              written ? want.y : kOld)
                        << "row " << row << " x " << x;
            EXPECT_EQ(u[size_t(row * kCStride + x)], written ? want.u : kOld);
            EXPECT_EQ(v[size_t(row * kCStride + x)], written ? want.v : kOld);
        }
    for (int line = 0; line < 2 * kHeight; ++line)
        for (int pad = 2 * kWidth; pad < kYStride; ++pad)
            EXPECT_EQ(y[size_t(line * kYStride + pad)], kOld);
    for (int row = 0; row < kHeight; ++row) {
        EXPECT_EQ(u[size_t(row * kCStride + kWidth)], kOld);
        EXPECT_EQ(v[size_t(row * kCStride + kWidth)], kOld);
    }
}

struct Planes {
    // Strides wider than the rows, so that writes past a row show.
    int width, height;
    int yStride = 2 * width + 3;
    int cStride = width + 2;
    std::vector<uint8_t> y = std::vector<uint8_t>(size_t(yStride) * 2 * size_t(height), 7);
    std::vector<uint8_t> u = std::vector<uint8_t>(size_t(cStride) * size_t(height), 7);
    std::vector<uint8_t> v = std::vector<uint8_t>(size_t(cStride) * size_t(height), 7);
    YuvPlanes view() { return {y.data(), u.data(), v.data(), yStride, cStride, cStride}; }
};

TEST(DoubledYuv, ChangesAloneGiveThePlanesOfTheWholeNewPicture) {
    // 19 wide: the blocks compared at once end inside the row.
    constexpr int kWidth = 19;
    constexpr int kHeight = 6;
    const uint32_t colours[] = {0xFF102030, 0xFFE0F0C0, 0xFF000000, 0xFF7F7F7F, 0x00E0F0C0};
    std::mt19937 random(5);
    std::vector<uint32_t> before(size_t(kWidth * kHeight));
    for (uint32_t& pixel : before)
        pixel = colours[random() % 4];
    struct Change {
        int x, row;
    };
    // First and last pixels, both sides of a block's edge, a whole row, the last row.
    std::vector<Change> changes = {{0, 0}, {18, 0}, {7, 2}, {8, 2}, {15, 3}, {16, 3}, {18, 5}};
    for (int x = 0; x < kWidth; ++x)
        changes.push_back({x, 4});
    std::vector<uint32_t> after = before;
    for (const Change& c : changes) {
        uint32_t& pixel = after[size_t(c.row * kWidth + c.x)];
        pixel = pixel == colours[0] ? colours[1] : colours[0];
    }
    // The same colour with another alpha is the same picture but a different pixel.
    after[size_t(1 * kWidth + 3)] =
        before[size_t(1 * kWidth + 3)] == colours[1] ? colours[4] : colours[1];

    Planes updated{kWidth, kHeight};
    writeDoubledRows(before.data(), kWidth, 0, kHeight, updated.view());
    std::vector<uint32_t> shown = before;
    writeDoubledChanges(after.data(), shown.data(), kWidth, 0, kHeight, updated.view());
    Planes whole{kWidth, kHeight};
    writeDoubledRows(after.data(), kWidth, 0, kHeight, whole.view());

    EXPECT_EQ(updated.y, whole.y);
    EXPECT_EQ(updated.u, whole.u);
    EXPECT_EQ(updated.v, whole.v);
    EXPECT_EQ(shown, after);
}

TEST(DoubledYuv, OnlyThePixelsThatDifferFromTheShownPictureAreWritten) {
    constexpr int kWidth = 10;
    constexpr int kHeight = 3;
    std::vector<uint32_t> pixels(size_t(kWidth * kHeight), 0xFF000000);
    std::vector<uint32_t> shown = pixels;
    pixels[size_t(1 * kWidth + 9)] = 0xFFFFFFFF;
    pixels[size_t(2 * kWidth + 0)] = 0xFFFFFFFF;
    // Planes holding another picture show which samples were written.
    Planes planes{kWidth, kHeight};
    writeDoubledChanges(pixels.data(), shown.data(), kWidth, 0, kHeight, planes.view());
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const bool changed = (row == 1 && x == 9) || (row == 2 && x == 0);
            const uint8_t luma = changed ? 235 : 7;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    EXPECT_EQ(planes.y[size_t((2 * row + dy) * planes.yStride + 2 * x + dx)], luma)
                        << "row " << row << " x " << x;
            EXPECT_EQ(planes.u[size_t(row * planes.cStride + x)], changed ? 128 : 7);
            EXPECT_EQ(planes.v[size_t(row * planes.cStride + x)], changed ? 128 : 7);
        }
    EXPECT_EQ(shown, pixels);
}

} // namespace
} // namespace lumipane::play
