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

// The display has few colours (backlight, dots on and off, their edges): each is
// converted once into a small table, looked up by a hash of the colour.
class YuvCache {
  public:
    Yuv of(uint32_t pixel) {
        // Alpha is ignored, so a key with alpha 0 (as the table starts) never matches.
        const uint32_t key = pixel | 0xFF000000u;
        const uint32_t slot = (key * 0x9E3779B1u) >> (32 - kBits);
        if (keys[slot] != key) {
            keys[slot] = key;
            values[slot] = yuvOf(key);
        }
        return values[slot];
    }

  private:
    static constexpr int kBits = 8;
    uint32_t keys[1 << kBits] = {};
    Yuv values[1 << kBits] = {};
};

void writePixel(const Yuv& yuv, int x, uint8_t* top, uint8_t* bottom, uint8_t* u, uint8_t* v) {
    top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = yuv.y;
    u[x] = yuv.u;
    v[x] = yuv.v;
}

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
    YuvCache cache;
    for (int row = firstRow; row < endRow; ++row) {
        const uint32_t* in = pixels + size_t(row) * size_t(width);
        uint8_t* top = planes.y + size_t(row) * 2 * size_t(planes.yStride);
        uint8_t* u = planes.u + size_t(row) * size_t(planes.uStride);
        uint8_t* v = planes.v + size_t(row) * size_t(planes.vStride);
        for (int x = 0; x < width; ++x)
            writePixel(cache.of(in[x]), x, top, top + planes.yStride, u, v);
    }
}

void writeDoubledChanges(const uint32_t* pixels, uint32_t* shown, int width, int firstRow,
                         int endRow, const YuvPlanes& planes) {
    if (width <= 0)
        return;
    // Most of a changed row is still as it was: equal blocks are passed over whole.
    constexpr int kBlock = 8;
    YuvCache cache;
    for (int row = firstRow; row < endRow; ++row) {
        const uint32_t* in = pixels + size_t(row) * size_t(width);
        uint32_t* was = shown + size_t(row) * size_t(width);
        uint8_t* top = planes.y + size_t(row) * 2 * size_t(planes.yStride);
        uint8_t* u = planes.u + size_t(row) * size_t(planes.uStride);
        uint8_t* v = planes.v + size_t(row) * size_t(planes.vStride);
        for (int start = 0; start < width; start += kBlock) {
            const int end = start + kBlock < width ? start + kBlock : width;
            if (std::memcmp(in + start, was + start, size_t(end - start) * 4) == 0)
                continue;
            for (int x = start; x < end; ++x) {
                if (in[x] == was[x])
                    continue;
                was[x] = in[x];
                writePixel(cache.of(in[x]), x, top, top + planes.yStride, u, v);
            }
        }
    }
}

} // namespace lumipane::play
