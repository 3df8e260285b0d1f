#pragma once
// Writing LCD pictures out: plain text frames for files and pipes, and the
// coloured half-block drawing that a terminal animates in place.

#include "LcdPicture.h"

#include <cstdint>
#include <string>

namespace lumipane::play {

// A plain text frame: a line with the song time and what the LCD shows
// ("bars" or the page number 1..10), the text line in brackets, then the 16
// dot rows with '#' for a lit dot and '.' for a dark one.
std::string plainFrameText(const LcdPicture& picture, int64_t songMillis);

enum class ColorMode { None, Palette256, TrueColor };

// What the terminal can show, from the usual environment variables
// (NO_COLOR, COLORTERM, TERM).
ColorMode detectColorMode(const char* noColor, const char* colorTerm, const char* term);

// Lines a terminal frame takes: the text line and 8 lines of two dot rows each.
inline constexpr int kTerminalFrameLines = 9;

// The frame for a terminal, each line ending in "\n". Dots are Unicode half
// blocks, two rows to a character cell; with colour, lit dots take the LCD
// colour and dark ones a dim shade of it.
std::string terminalFrameText(const LcdPicture& picture, const LcdLook& look, int64_t songMillis,
                              ColorMode mode);

// Formats a song time in milliseconds as seconds ("12.345").
std::string songSeconds(int64_t songMillis);

} // namespace lumipane::play
