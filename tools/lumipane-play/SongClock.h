#pragma once
// The playing window's song time: the wall clock since the start, standing still
// while the listener has paused the song.

#include <chrono>
#include <cstdint>

namespace lumipane::play {

class SongClock {
  public:
    using Clock = std::chrono::steady_clock;

    SongClock() : start(Clock::now()) {}

    // The song starts now; paused still if the listener paused it before.
    void restart() {
        start = Clock::now();
        pausedAt = start;
        pausedFor = {};
    }

    void togglePause() {
        paused = !paused;
        if (paused)
            pausedAt = Clock::now();
        else
            pausedFor += Clock::now() - pausedAt;
    }

    // Milliseconds of song played so far.
    int64_t nowMs() const {
        const Clock::time_point now = paused ? pausedAt : Clock::now();
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - start - pausedFor)
            .count();
    }

  private:
    Clock::time_point start;
    bool paused = false;
    Clock::time_point pausedAt;
    Clock::duration pausedFor{};
};

} // namespace lumipane::play
