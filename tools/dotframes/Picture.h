#pragma once
// One decoded picture, reduced to what a dot page needs: linear-light luminance
// premultiplied by alpha, and alpha, both 0..65535, two values a pixel.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace dotframes {

// Decoding refuses pictures larger than this many pixels, so a hostile header cannot
// ask for gigabytes (4 bytes a pixel: 256 MB at the limit).
inline constexpr std::int64_t kMaxPicturePixels = 64LL * 1024 * 1024;

// Pixels [left, right) x [top, bottom).
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> lumaAlpha; // row-major pairs: Y x alpha, alpha
    // Set by a source that refills the same picture frame after frame: the only parts
    // that differ from the frame before, so the cells outside them need no new look.
    // Empty: the whole picture is new.
    std::optional<std::vector<PixelRect>> changed;
};

// 8-bit sRGB component to linear light, 0..65535.
std::uint16_t linearFromSrgb(std::uint8_t encoded);

// Linear light of each 8-bit sRGB level, weighted by each primary's share of
// luminance (Rec. 709), in 65535ths: the three always sum to at most 65535. Every
// reader's pixels go through these, so one picture gives one page whatever its format.
struct LuminanceTables {
    std::array<std::uint32_t, 256> red{}, green{}, blue{}, grey{};
};
const LuminanceTables& luminanceTables();

// Linear luminance (Rec. 709 primaries) of an 8-bit sRGB colour, 0..65535.
std::uint16_t linearLuminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Linear light 0..1 to an 8-bit-scale sRGB level 0..255 (not rounded).
double srgbLevel(double linear);

} // namespace dotframes
