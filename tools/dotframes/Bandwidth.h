#pragma once
// What a stream of pages asks of a MIDI cable, and whether a module keeps up: a
// cable carries 3,125 bytes a second (31,250 baud, ten bits a byte), and a GS module
// needs 40 ms after each data set, so an R-Format frame (a page and the message that
// shows it) takes at least 80 ms.

#include <cstdint>
#include <ostream>
#include <string>

#include "PageMessages.h"

namespace dotframes {

inline constexpr double kCableBytesPerSecond = 3125.0;

class BandwidthMeter {
  public:
    explicit BandwidthMeter(MessageFormat format, std::size_t bytesPerFrame);

    void addPage(std::int64_t startMicros);

    // The least time from one frame to the next that the module can follow.
    std::int64_t minimumIntervalMicros() const { return minimumInterval; }
    // The highest steady page rate that keeps to it, rounded down to a tenth.
    double safeFramesPerSecond() const;

    std::int64_t frames() const { return count; }
    // Frames that come sooner after the one before than the minimum interval.
    std::int64_t tooSoonFrames() const { return tooSoon; }
    std::int64_t shortestIntervalMicros() const { return shortest; }

    // One line: frames, span, rate, bytes a second and the share of a cable.
    void report(std::ostream& out, std::int64_t endMicros) const;
    // A warning naming the limit and the --max-fps that keeps to it, when needed.
    bool warn(std::ostream& errors) const;

  private:
    MessageFormat format;
    std::size_t bytesPerFrame;
    std::int64_t minimumInterval;
    std::int64_t count = 0;
    std::int64_t last = 0;
    std::int64_t shortest = -1;
    std::int64_t tooSoon = 0;
};

} // namespace dotframes
