#pragma once
// PNG pictures through libpng's simplified reader, which does the colour work:
// palette, grey, 16-bit, gamma and alpha all come out as linear luminance
// premultiplied by alpha.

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
