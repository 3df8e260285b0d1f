#pragma once
// A one-line progress bar for a long conversion, redrawn in place on a terminal
// and wiped before anything else is written there.

#include <cstdint>
#include <ostream>

namespace dotframes {

class ProgressBar {
  public:
    // Shown only for an input longer than a second; a shorter or unknown total
    // (< 0) draws nothing.
    ProgressBar(std::ostream& terminal, std::int64_t totalMicros);
    ~ProgressBar() { clear(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // How far the conversion is, in the input's time.
    void update(std::int64_t doneMicros);
    // Removes the bar from the line, so a message can take its place.
    void clear();

  private:
    std::ostream& terminal;
    std::int64_t total;
    int drawnPercent = -1;
};

} // namespace dotframes
