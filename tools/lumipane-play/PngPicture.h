#pragma once
// One picture of the editor as a PNG file (8-bit RGB), optionally pixel-doubled.

#include <cstdint>
#include <string>
#include <vector>

namespace lumipane::play {

// Writes `pixels` (0xFFRRGGBB, `width` x `height`) to `path`, each pixel as a
// `scale` x `scale` square, through a temporary file. Without `replace` an existing
// file is not touched. False with the reason in `error`.
bool writePngPicture(const std::string& path, const std::vector<uint32_t>& pixels, int width,
                     int height, int scale, bool replace, std::string& error);

} // namespace lumipane::play
