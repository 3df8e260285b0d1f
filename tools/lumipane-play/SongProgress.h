#pragma once
// The "writing ... NN%" line a long render keeps up to date on a terminal: shown only
// when standard error is one and the range is long enough to wait for, redrawn at
// most five times a second, and wiped before anything else is printed.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace lumipane::play {

class SongProgress {
  public:
    // `what` names the output ("GIF", "video"); the range is song milliseconds.
    SongProgress(std::FILE* err, bool errIsTerminal, int64_t fromMillis, int64_t endMillis,
                 std::string what);
    // The render has reached `songMillis`.
    void reached(int64_t songMillis);
    // Wipes the line; call before printing the outcome.
    void finish();

  private:
    std::FILE* err;
    bool shown;
    int64_t fromMillis;
    int64_t span;
    std::string what;
    std::chrono::steady_clock::time_point lastDrawn;
};

} // namespace lumipane::play
