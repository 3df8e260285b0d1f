/*
 * Turns an LCD picture into text in two forms: a plain frame with the song time, the shown page or
 * "bars", the bracketed text line and 16 rows of '#' and '.', or a terminal frame that packs two
 * dot rows into each character cell as half blocks. In colour modes, lit dots take the look's LCD
 * colour and dark dots 18 percent of it, sent as 24-bit or 256-colour escape sequences as
 * detectColorMode chose from the environment. Each terminal line ends in an erase-to-end-of-line,
 * so a frame drawn over the previous one leaves nothing behind.
 */
#include "FrameText.h"

#include "LcdColors.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace lumipane::play {
namespace {

struct Rgb {
    int red, green, blue;
};

Rgb rgbOf(uint32_t packed) {
    return {int((packed >> 16) & 0xFF), int((packed >> 8) & 0xFF), int(packed & 0xFF)};
}

Rgb scaled(Rgb colour, int percent) {
    return {colour.red * percent / 100, colour.green * percent / 100, colour.blue * percent / 100};
}

// Nearest entry of the 6 x 6 x 6 colour cube of 256-colour terminals.
int paletteIndex(Rgb colour) {
    // Components below 48 map to level 0 and the rest step every 40, so 95 gives 1 and 255 gives
    // 5.
    auto level = [](int component) { return component < 48 ? 0 : (component - 35) / 40; };
    return 16 + 36 * level(colour.red) + 6 * level(colour.green) + level(colour.blue);
}

void appendColour(std::string& out, bool foreground, Rgb colour, ColorMode mode) {
    char sequence[32];
    if (mode == ColorMode::TrueColor) {
        std::snprintf(sequence, sizeof sequence, "\x1b[%d;2;%d;%d;%dm", foreground ? 38 : 48,
                      colour.red, colour.green, colour.blue);
    } else {
        std::snprintf(sequence, sizeof sequence, "\x1b[%d;5;%dm", foreground ? 38 : 48,
                      paletteIndex(colour));
    }
    out += sequence;
}

bool dotLit(const LcdPicture& picture, int row, int column) {
    // Bit 15 of a row is column 0, so column 3 tests 0x1000.
    return (picture.rows[row] & (0x8000u >> column)) != 0;
}

} // namespace

std::string songSeconds(int64_t songMillis) {
    char text[32];
    // Whole seconds and zero-padded milliseconds: 12345 gives "12.345" and 7 gives "0.007".
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(songMillis / 1000),
                  static_cast<long long>(songMillis % 1000));
    return text;
}

std::string plainFrameText(const LcdPicture& picture, int64_t songMillis) {
    std::string out = "@ " + songSeconds(songMillis) + " s  ";
    // shownPage counts from 0 and is shown from 1; a negative page means the bars are shown.
    out += picture.shownPage >= 0 ? "page " + std::to_string(picture.shownPage + 1) : "bars";
    out += "\n[";
    for (char c : picture.text)
        out += lcdCharacter(c);
    out += "]\n";
    for (int row = 0; row < kPageRows; ++row) {
        for (int column = 0; column < 16; ++column)
            out += dotLit(picture, row, column) ? '#' : '.';
        out += '\n';
    }
    return out;
}

ColorMode detectColorMode(const char* noColor, const char* colorTerm, const char* term) {
    // NO_COLOR turns colour off only when it is set and non-empty; an empty value falls through to
    // the other checks.
    if (noColor && *noColor)
        return ColorMode::None;
    const std::string_view colourTerm = colorTerm ? colorTerm : "";
    if (colourTerm == "truecolor" || colourTerm == "24bit")
        return ColorMode::TrueColor;
    const std::string_view termName = term ? term : "";
    if (termName.find("256color") != std::string_view::npos)
        return ColorMode::Palette256;
    return ColorMode::None;
}

std::string terminalFrameText(const LcdPicture& picture, const LcdLook& look, int64_t songMillis,
                              ColorMode mode) {
    // An lcdColor outside 0..15 falls back to entry 0, so the table index stays in range.
    const int colourIndex = look.lcdColor >= 0 && look.lcdColor < 16 ? look.lcdColor : 0;
    const Rgb lit = rgbOf(lcdColorTable[colourIndex].rgb);
    // A red of 200 gives a dark red of 200 * 18 / 100 = 36.
    const Rgb dark = scaled(lit, 18);
    std::string out;
    if (mode != ColorMode::None) {
        appendColour(out, true, lit, mode);
        appendColour(out, false, dark, mode);
    }
    for (char c : picture.text)
        out += lcdCharacter(c);
    if (mode != ColorMode::None)
        out += "\x1b[0m";
    out += "  " + songSeconds(songMillis) + " s\x1b[K\n";

    for (int pair = 0; pair < kPageRows / 2; ++pair) {
        // Colours are sent only when they change along the line.
        int shownTop = -1, shownBottom = -1;
        for (int column = 0; column < 16; ++column) {
            const bool top = dotLit(picture, 2 * pair, column);
            const bool bottom = dotLit(picture, 2 * pair + 1, column);
            if (mode == ColorMode::None) {
                // Without colour the cell's glyph itself shows the dots: full block, upper half,
                // lower half or space.
                out += top ? (bottom ? "\u2588" : "\u2580") : (bottom ? "\u2584" : " ");
                continue;
            }
            // Upper half block: its foreground is the top dot, its background the bottom one.
            if (int(top) != shownTop)
                appendColour(out, true, top ? lit : dark, mode);
            if (int(bottom) != shownBottom)
                appendColour(out, false, bottom ? lit : dark, mode);
            shownTop = top;
            shownBottom = bottom;
            out += "\u2580";
        }
        // Attributes are reset before the erase and newline, so the cleared rest of the line and
        // the next line do not take the last cell's colours.
        if (mode != ColorMode::None)
            out += "\x1b[0m";
        out += "\x1b[K\n";
    }
    return out;
}

} // namespace lumipane::play
