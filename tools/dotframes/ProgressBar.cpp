/*
 * Draws a bar of kBarWidth cells with a percentage and the done and total times in m:ss, redrawing
 * only when the whole percentage changes. A total of a second or less becomes -1, which disables
 * the bar.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace dotframes {
namespace {

constexpr int kBarWidth = 30;
constexpr std::int64_t kShortestShown = 1000000;

// Counts whole seconds only, so 75500000 µs gives "1:15".
std::string minutes(std::int64_t micros) {
    const std::int64_t seconds = micros / 1000000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

} // namespace

ProgressBar::ProgressBar(std::ostream& terminal, std::int64_t totalMicros)
    : terminal(terminal), total(totalMicros > kShortestShown ? totalMicros : -1) {}

void ProgressBar::update(std::int64_t doneMicros) {
    if (total < 0)
        return;
    const std::int64_t done = std::clamp<std::int64_t>(doneMicros, 0, total);
    // For example, 45 s of 90 s gives 50%, which fills 15 of the 30 cells.
    const int percent = int(double(done) * 100 / double(total));
    if (percent == drawnPercent)
        return;
    drawnPercent = percent;
    const int filled = percent * kBarWidth / 100;
    terminal << "\r[" << std::string(std::size_t(filled), '#')
             << std::string(std::size_t(kBarWidth - filled), '.') << "] " << percent << "%  "
             << minutes(done) << " / " << minutes(total) << std::flush;
}

void ProgressBar::clear() {
    if (drawnPercent < 0)
        return;
    // Spaces wider than the bar overwrite it, and resetting drawnPercent to -1 makes the next
    // update redraw.
    terminal << '\r' << std::string(kBarWidth + 30, ' ') << '\r' << std::flush;
    drawnPercent = -1;
}

} // namespace dotframes
