#pragma once
// Plays a song into the plug-in as a host would and captures the display as
// the editor's timer would: events at their exact sample offsets in blocks of
// 512 samples, a frame every 33 ms of song time (or at chosen times). A block
// ends early where a frame is due, so a frame never shows a later event.

#include "LcdPicture.h"
#include "PluginSession.h"
#include "Song.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace lumipane::play {

// The editor timer's period.
inline constexpr int64_t kFramePeriodMillis = 33;
// After the song ends, playing goes on until the display is at rest, but no
// longer than this (a dot page or a scrolling text ends well within it).
inline constexpr int64_t kMaxTailMillis = 60000;

struct PlayedFrame {
    int64_t songMillis = 0;
    LcdPicture picture;
    LcdLook look;
    bool atRest = false; // level bars down, no dot page, instrument line shown
};

// Receives each captured frame; returning false stops playing.
using FrameSink = std::function<bool(const PlayedFrame&)>;
// Told the song position (in samples) after each block; may be empty.
using ProgressSink = std::function<void(int64_t position, int64_t songEnd)>;

// The times of periodic frames: the editor timer's ticks, or, for a video, the
// ticks before `fromMillis` and from there frame j at exactly fromMillis + j /
// framesPerSecond seconds (rounded down to the millisecond, so that the times never
// drift from the song).
struct FramePace {
    int framesPerSecond = 0; // 0: the editor timer's ticks all along
    int64_t fromMillis = 0;

    int64_t millisOf(int64_t index) const {
        if (framesPerSecond <= 0)
            return index * kFramePeriodMillis;
        const int64_t ticksBefore = (fromMillis + kFramePeriodMillis - 1) / kFramePeriodMillis;
        if (index < ticksBefore)
            return index * kFramePeriodMillis;
        return fromMillis + (index - ticksBefore) * 1000 / framesPerSecond;
    }
};

// Frames every 33 ms (or as `pace` says) until the song has ended and the display is at rest, or,
// when `atMillis` is not empty, exactly at those song times (sorted ascending)
// and then stops. `session` must have its display open.
void playSong(PluginSession& session, const Song& song, const std::vector<int64_t>& atMillis,
              const FrameSink& sink, const ProgressSink& progress = {}, const FramePace& pace = {});

// Sample position of a song time in milliseconds.
inline int64_t sampleAtMillis(int64_t millis) {
    return millis * kSampleRate / 1000;
}

} // namespace lumipane::play
