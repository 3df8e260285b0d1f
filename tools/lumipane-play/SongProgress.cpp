#include "SongProgress.h"

#include <algorithm>

namespace lumipane::play {
namespace {

// A render shorter than this much song time ends before a bar would help.
constexpr int64_t kShortestShownMillis = 20000;

} // namespace

// shown is decided once here, and finish clears it. span is at least 1, so an empty or reversed
// range never divides by zero.
SongProgress::SongProgress(std::FILE* err, bool errIsTerminal, int64_t fromMillis,
                           int64_t endMillis, std::string what)
    : err(err), shown(errIsTerminal && endMillis - fromMillis >= kShortestShownMillis),
      fromMillis(fromMillis), span(std::max<int64_t>(1, endMillis - fromMillis)),
      what(std::move(what)),
      lastDrawn(std::chrono::steady_clock::now() - std::chrono::seconds(1)) {}

void SongProgress::reached(int64_t songMillis) {
    if (!shown)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDrawn < std::chrono::milliseconds(200))
        return;
    lastDrawn = now;
    const int64_t percent = std::min<int64_t>(100, (songMillis - fromMillis) * 100 / span);
    std::fprintf(err, "\rwriting %s %3lld%%\x1b[K", what.c_str(), (long long)percent);
    std::fflush(err);
}

void SongProgress::finish() {
    if (shown)
        std::fputs("\r\x1b[K", err);
    shown = false;
}

} // namespace lumipane::play
