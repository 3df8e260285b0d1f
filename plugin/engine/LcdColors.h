#pragma once
// The sixteen backlight colours of the LCD (lcdColor indexes this table).

#include <cstdint>

namespace lumipane {

inline constexpr int kLcdColorCount = 16;

struct LcdColor {
    const char* name; // menu text
    uint32_t rgb;     // 0xRRGGBB
};

inline constexpr LcdColor lcdColorTable[kLcdColorCount] = {
    {"Orange", 0xDB7123},   {"O-Yellow", 0xD4A63C}, {"Yellow", 0xDDCF4B}, {"Y-Green", 0x86D335},
    {"Green", 0x33BC3B},    {"B-Green", 0x38D193},  {"Cyan", 0x24C6C1},   {"G-Blue", 0x328DD4},
    {"Blue", 0x3A4FD3},     {"B-Violet", 0x6A45DB}, {"Violet", 0x8334D4}, {"Magenta", 0xD122CD},
    {"R-Violet", 0xD43493}, {"Red", 0xCE3649},      {"W-Gray", 0xD3D0BA}, {"D-Gray", 0x656662},
};

} // namespace lumipane
