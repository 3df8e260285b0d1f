#pragma once
// Pages that light no dot or every dot, or an animation that keeps nearly all its dots
// dark or lit, are the usual sign that pixels of the wrong brightness light the dots:
// a white logo on transparency lights nothing, a dark clip lights everything. The run
// watches its pages and says so once at the end, naming --invert.

#include <cstdint>
#include <string>

#include "Dither.h"

namespace dotframes {

// Averaged over an animation's time, this many lit dots or more are "nearly full",
// this many or fewer "nearly empty".
inline constexpr double kNearlyFullDots = 0.9 * kDots * kDots;
inline constexpr double kNearlyEmptyDots = 0.02 * kDots * kDots;

class FillWatch {
  public:
    void addPage(const PageRows& rows, std::int64_t startMicros);
    // The warning (after "dotframes: warning: ") once the animation ends at
    // `endMicros`, or empty. `inverted`: --invert was given.
    std::string warning(std::int64_t endMicros, bool inverted) const;

  private:
    std::int64_t pages = 0;
    bool allEmpty = true;
    bool allFull = true;
    std::int64_t firstStart = 0;
    std::int64_t lastStart = 0;
    int lastLit = 0;
    double litMicros = 0; // lit dots times how long they show, up to the last page
};

} // namespace dotframes
