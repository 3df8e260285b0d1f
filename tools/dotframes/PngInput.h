#pragma once
// PNG pictures through libpng: palettes, grey, low and 16-bit depths, transparency
// and a declared gamma are brought by libpng to 8-bit sRGB, which becomes linear
// luminance premultiplied by alpha.

#include <cstdint>
#include <filesystem>
#include <string>

#include "Picture.h"

namespace dotframes {

// True when the bytes start with the PNG signature.
bool hasPngSignature(const std::uint8_t* bytes, std::size_t count);

// Reads the whole picture; false with the reason in `error` (not a PNG, damaged or
// cut short, zero-size, larger than kMaxPicturePixels, unreadable file).
bool readPngFile(const std::filesystem::path& path, Picture& picture, std::string& error);

} // namespace dotframes
