/*
 * Converts between 8-bit sRGB and linear light with the sRGB transfer curve. The 256 decoded
 * levels are computed once into a table, which linearFromSrgb, luminanceTables and linearLuminance
 * all read; srgbLevel applies the inverse curve.
 */
#include "Picture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dotframes {
namespace {

double decodeSrgb(double encoded) {
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

const std::array<double, 256>& linearTable() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (int i = 0; i < 256; ++i)
            values[i] = decodeSrgb(i / 255.0);
        return values;
    }();
    return table;
}

} // namespace

std::uint16_t linearFromSrgb(std::uint8_t encoded) {
    return static_cast<std::uint16_t>(std::lround(linearTable()[encoded] * 65535.0));
}

const LuminanceTables& luminanceTables() {
    static const LuminanceTables tables = [] {
        LuminanceTables made;
        for (int level = 0; level < 256; ++level) {
            const double linear = double(linearFromSrgb(std::uint8_t(level)));
            // Each share is truncated, so the three weights, which sum to 1, never add up to more
            // than the grey value.
            made.red[std::size_t(level)] = std::uint32_t(linear * 0.2126);
            made.green[std::size_t(level)] = std::uint32_t(linear * 0.7152);
            made.blue[std::size_t(level)] = std::uint32_t(linear * 0.0722);
            made.grey[std::size_t(level)] = std::uint32_t(linear);
        }
        return made;
    }();
    return tables;
}

std::uint16_t linearLuminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const auto& table = linearTable();
    const double y = 0.2126 * table[red] + 0.7152 * table[green] + 0.0722 * table[blue];
    // Clamped to 1 so that rounding in the weighted sum cannot push the result past 65535.
    return static_cast<std::uint16_t>(std::lround(std::min(y, 1.0) * 65535.0));
}

// For example, 0.5 gives about 187.5.
double srgbLevel(double linear) {
    if (linear <= 0.0)
        return 0.0;
    if (linear >= 1.0)
        return 255.0;
    const double encoded =
        linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return encoded * 255.0;
}

} // namespace dotframes
