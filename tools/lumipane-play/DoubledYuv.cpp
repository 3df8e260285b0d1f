#include "DoubledYuv.h"

#include <cstring>

namespace lumipane::play {
namespace {

// BT.709 weights scaled to limited range (219 luma and 224 chroma steps over 255),
// in 16.16 fixed point.
constexpr int fixed(double value) {
    return int(value * 65536.0 + (value < 0 ? -0.5 : 0.5));
}
constexpr int kYr = fixed(0.2126 * 219 / 255), kYg = fixed(0.7152 * 219 / 255),
              kYb = fixed(0.0722 * 219 / 255);
constexpr int kUr = fixed(-0.2126 / 1.8556 * 224 / 255), kUg = fixed(-0.7152 / 1.8556 * 224 / 255),
              kUb = fixed(0.5 * 224 / 255);
constexpr int kVr = fixed(0.5 * 224 / 255), kVg = fixed(-0.7152 / 1.5748 * 224 / 255),
              kVb = fixed(-0.0722 / 1.5748 * 224 / 255);
constexpr int kHalf = 1 << 15;

} // namespace

Yuv yuvOf(uint32_t pixel) {
    const int r = int(pixel >> 16 & 0xFF);
    const int g = int(pixel >> 8 & 0xFF);
    const int b = int(pixel & 0xFF);
    // Each row of weights spans at most its range, so the results stay in 16..240
    // (the shifts of negative sums round down, as C++20 defines).
    return Yuv{uint8_t(16 + ((kYr * r + kYg * g + kYb * b + kHalf) >> 16)),
               uint8_t(128 + ((kUr * r + kUg * g + kUb * b + kHalf) >> 16)),
               uint8_t(128 + ((kVr * r + kVg * g + kVb * b + kHalf) >> 16))};
}

void writeDoubledRows(const uint32_t* pixels, int width, int firstRow, int endRow,
                      const YuvPlanes& planes) {
    if (width <= 0)
        return;
    for (int row = firstRow; row < endRow; ++row) {
        const uint32_t* in = pixels + size_t(row) * size_t(width);
        uint8_t* top = planes.y + size_t(row) * 2 * size_t(planes.yStride);
        uint8_t* u = planes.u + size_t(row) * size_t(planes.uStride);
        uint8_t* v = planes.v + size_t(row) * size_t(planes.vStride);
        // Runs of one colour are common on the display: convert each colour once.
        uint32_t last = ~in[0];
        Yuv yuv{};
        for (int x = 0; x < width; ++x) {
            if (in[x] != last) {
                last = in[x];
                yuv = yuvOf(last);
            }
            top[2 * x] = top[2 * x + 1] = yuv.y;
            u[x] = yuv.u;
            v[x] = yuv.v;
        }
        std::memcpy(top + planes.yStride, top, size_t(width) * 2);
    }
}

} // namespace lumipane::play
