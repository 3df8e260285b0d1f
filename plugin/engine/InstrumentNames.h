#pragma once
// The 128 General MIDI instrument lines shown on the LCD's text line after a
// program change: "001 Piano 1     " .. "128 Gun Shot    ".

#include <cstdint>

namespace lumipane {

inline constexpr int kProgramCount = 128;

// The 16-character line (plus NUL) of program 0..127; out-of-range programs
// are clamped into the table.
const char* instrumentName(int32_t program);

} // namespace lumipane
