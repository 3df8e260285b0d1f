#pragma once
// The clocks of the processing thread: level bars raised by note-ons and
// falling in time, the peak marks, and the dot-page timer. Each clock keeps
// its own sample position inside the block (reset to 0 at every block start)
// so the same stretch of samples is never counted twice.

#include <cstdint>

#include "DisplayEngine.h"

namespace lumipane {

// A note-on at `sampleOffset`: the level first falls up to the note, then
// rises by the velocity (capped at 1). Channels outside 0..15 are ignored;
// velocities are taken within 0..1.
void handleNoteOn(DisplayEngine& engine, int32_t channel, float velocity, int32_t sampleOffset);

// Lets every level fall from levelTimerPos up to `targetOffset`.
void decayLevels(DisplayEngine& engine, int32_t targetOffset);

// Moves the peak marks by a whole block of `sampleCount` samples.
void updatePeaks(DisplayEngine& engine, int32_t sampleCount);

// Counts the shown dot page's time down to the block end; when it runs out
// the LCD returns to the level bars.
void stepPageTimer(DisplayEngine& engine, int32_t sampleCount);

} // namespace lumipane
