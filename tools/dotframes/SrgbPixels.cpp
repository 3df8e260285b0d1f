#include "SrgbPixels.h"

#include <array>

#include "Picture.h"

namespace dotframes {
namespace {

// Linear light of each 8-bit sRGB level, weighted by each primary's share of
// luminance (Rec. 709), in 65535ths: the three always sum to at most 65535.
struct LuminanceTables {
    std::array<std::uint32_t, 256> red{}, green{}, blue{}, grey{};
    LuminanceTables() {
        for (int level = 0; level < 256; ++level) {
            const double linear = double(linearFromSrgb(std::uint8_t(level)));
            red[std::size_t(level)] = std::uint32_t(linear * 0.2126);
            green[std::size_t(level)] = std::uint32_t(linear * 0.7152);
            blue[std::size_t(level)] = std::uint32_t(linear * 0.0722);
            grey[std::size_t(level)] = std::uint32_t(linear);
        }
    }
};

} // namespace

void lumaAlphaFromSrgb(const std::uint8_t* pixels, std::size_t rowBytes, int width, int height,
                       int channels, std::uint16_t* out) {
    static const LuminanceTables tables;
    const bool colour = channels >= 3;
    const bool alpha = channels == 2 || channels == 4;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = pixels + std::size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x, p += channels, out += 2) {
            std::uint32_t luma = colour ? tables.red[p[0]] + tables.green[p[1]] + tables.blue[p[2]]
                                        : tables.grey[p[0]];
            std::uint32_t opacity = 65535;
            if (alpha) {
                const std::uint32_t a = p[channels - 1];
                luma = (luma * a + 127) / 255;
                opacity = a * 257;
            }
            out[0] = std::uint16_t(luma);
            out[1] = std::uint16_t(opacity);
        }
    }
}

} // namespace dotframes
