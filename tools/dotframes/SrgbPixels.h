#pragma once
// Rows of 8-bit sRGB pixels, however a decoder delivers them, to a picture's linear
// luminance premultiplied by alpha: one conversion for every still-picture reader,
// so the same picture gives the same page whichever reader decoded it.

#include <cstddef>
#include <cstdint>

namespace dotframes {

// `channels` per pixel, 8 bits each: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA. Rows
// are `rowBytes` apart; `out` takes width x height pairs.
void lumaAlphaFromSrgb(const std::uint8_t* pixels, std::size_t rowBytes, int width, int height,
                       int channels, std::uint16_t* out);

} // namespace dotframes
