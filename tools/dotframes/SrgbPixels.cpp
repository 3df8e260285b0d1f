/*
 * Sums each pixel's table-weighted luminance and premultiplies it by alpha, writing one luma and
 * opacity pair per pixel.
 */
#include "SrgbPixels.h"

#include "Picture.h"

namespace dotframes {
void lumaAlphaFromSrgb(const std::uint8_t* pixels, std::size_t rowBytes, int width, int height,
                       int channels, std::uint16_t* out) {
    const LuminanceTables& tables = luminanceTables();
    const bool colour = channels >= 3;
    const bool alpha = channels == 2 || channels == 4;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = pixels + std::size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x, p += channels, out += 2) {
            std::uint32_t luma = colour ? tables.red[p[0]] + tables.green[p[1]] + tables.blue[p[2]]
                                        : tables.grey[p[0]];
            // Without alpha, every pixel is fully opaque.
            std::uint32_t opacity = 65535;
            if (alpha) {
                // Alpha is the pixel's last byte. Luma 40000 with alpha 128 gives
                // (40000·128+127)/255 = 20078, and alpha 255 times 257 gives an opacity of 65535.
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
