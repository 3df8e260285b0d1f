#pragma once
// The player's picture files read back, for the tests: through libpng and giflib
// on Linux (PictureDecodingLibs.cpp); on Windows, where those are not built, through
// a small reader of the test's own over zlib (PictureDecodingMini.cpp).

#include <cstdint>
#include <string>
#include <vector>

namespace lumipane::play {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB
    uint32_t at(double x, double y) const {
        return rgb[size_t(int(y)) * size_t(width) + size_t(int(x))];
    }
};

// An 8-bit RGB PNG; empty when it cannot be read.
Picture readPng(const std::string& path);

// A GIF as stored: the logical screen, the global palette and every image with
// what its graphic control block says.
struct GifImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int delayCs = 0;
    int transparent = -1;
    int disposal = 0; // 0, 1 keep, 2 background, 3 previous
    bool localPalette = false;
    std::vector<uint32_t> palette; // the local palette (0xRRGGBB), or empty
    std::vector<uint8_t> indices;
};

struct GifFile {
    int width = 0;
    int height = 0;
    int background = 0;
    std::vector<uint32_t> palette; // the global palette (0xRRGGBB), or empty
    std::vector<GifImage> images;
};

// False when the file cannot be read or is not a well-formed GIF.
bool decodeGif(const std::string& path, GifFile& gif);

} // namespace lumipane::play
