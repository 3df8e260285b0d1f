// The hand conversion of the editor's picture at scale 2: BT.709 limited-range values
// of known colours, each pixel as a 2 x 2 luma block and one chroma sample, and only
// the rows asked for written (the others keep the picture before).

#include "DoubledYuv.h"

#include <gtest/gtest.h>

#include <cstdint>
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

} // namespace
} // namespace lumipane::play
