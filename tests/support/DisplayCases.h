#pragma once
// MIDI that both editions must show alike: each case is raw MIDI messages at
// block and frame positions, as a host plays them, and what the display must
// show afterwards. The VST 3 edition receives CC 7, CC 11 and program changes
// as parameter changes at their offsets, the LV2 edition as MIDI at their
// frames; both act on them there, in the order sent.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DisplayEngine.h"

namespace lumipane::testsupport {

struct TimedMidi {
    int block;
    int frame;
    std::vector<uint8_t> bytes;
};

struct DisplayCase {
    const char* name;
    int blocks;
    int blockSize;
    std::vector<TimedMidi> midi;
    // Checks the display after the last block (gtest expectations).
    std::function<void(const DisplayEngine&)> expect;
};

const std::vector<DisplayCase>& displayCases();

// The instrument line as text.
std::string instrumentText(const DisplayEngine& engine);

// The fields of what the display shows and the engine keeps per channel,
// compared field by field (gtest expectations naming the field). Levels and
// timers may differ by `tolerance`: a block run in one step instead of several
// rounds its float clocks differently.
void expectSameDisplay(const DisplayEngine& actual, const DisplayEngine& expected,
                       float tolerance = 0.0f);

} // namespace lumipane::testsupport
