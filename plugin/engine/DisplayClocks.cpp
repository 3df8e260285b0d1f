#include "DisplayClocks.h"

namespace lumipane {

namespace {

// Peak mode 1: hold the highest level, then let the mark fall.
void holdThenFall(float level, float& peak, float& hold, float elapsed, float step) {
    if (level > peak) {
        peak = level;
        hold = kPeakHoldTime;
    }
    hold -= elapsed;
    if (hold <= 0.0f) {
        hold = 0.0f;
        peak -= step;
        if (!(peak > 0.0f))
            peak = 0.0f;
    }
}

// Peak mode 2: hold the highest level, then clear the mark.
void holdThenClear(float level, float& peak, float& hold, float elapsed) {
    if (level > peak) {
        peak = level;
        hold = kPeakHoldTime;
    }
    hold -= elapsed;
    if (hold <= 0.0f) {
        hold = 0.0f;
        peak = 0.0f;
    }
}

// Peak mode 3: jump to the level on an event, hold, then rise off the top.
void jumpThenRise(float level, float& peak, float& hold, uint8_t& eventFlag, float elapsed,
                  float step) {
    if (level > kPeakTriggerLevel && eventFlag != 0) {
        peak = level;
        hold = kPeakHoldTime;
    }
    hold -= elapsed;
    if (hold <= 0.0f) {
        hold = 0.0f;
        peak += step;
        if (!(peak < kPeakRisingCap))
            peak = kPeakRisingCap;
    }
    eventFlag = 0;
}

} // namespace

void handleNoteOn(DisplayEngine& engine, int32_t channel, float velocity, int32_t sampleOffset) {
    if (channel < 0 || channel >= kChannelCount)
        return;
    decayLevels(engine, sampleOffset);
    // NaN fails both tests and adds nothing.
    const float rise = velocity > 0.0f ? (velocity < 1.0f ? velocity : 1.0f) : 0.0f;
    float& level = engine.partLevels[channel];
    level += rise;
    if (level > 1.0f)
        level = 1.0f;
    engine.channelEventFlags[channel] = 1;
}

void decayLevels(DisplayEngine& engine, int32_t targetOffset) {
    if (engine.levelTimerPos >= targetOffset)
        return;
    const float fall = float(targetOffset - engine.levelTimerPos) * engine.levelDecayPerSample;
    // Written so that a NaN (from a sample rate the shell should have
    // refused) becomes 0 instead of sticking to the level for good.
    for (float& level : engine.partLevels) {
        level -= fall;
        if (!(level > 0.0f))
            level = 0.0f;
    }
    engine.levelTimerPos = targetOffset;
}

void updatePeaks(DisplayEngine& engine, int32_t sampleCount) {
    const int32_t mode = engine.peakMode;
    if (mode < 1 || mode > 3)
        return;
    const float elapsed = float(sampleCount) * engine.secondsPerSample;
    const float step = float(sampleCount) * engine.peakStepPerSample;
    for (int c = 0; c < kChannelCount; ++c) {
        const float level = engine.partLevels[c] * engine.channels[c].gain;
        float& peak = engine.peakLevels[c];
        float& hold = engine.peakHoldTimers[c];
        if (mode == 1)
            holdThenFall(level, peak, hold, elapsed, step);
        else if (mode == 2)
            holdThenClear(level, peak, hold, elapsed);
        else
            jumpThenRise(level, peak, hold, engine.channelEventFlags[c], elapsed, step);
    }
}

void stepPageTimer(DisplayEngine& engine, int32_t sampleCount) {
    if (engine.pageTimerPos >= sampleCount)
        return;
    if (engine.shownPage >= 0) {
        engine.pageTimer -= float(sampleCount - engine.pageTimerPos) * engine.secondsPerSample;
        if (engine.pageTimer <= 0.0f)
            engine.shownPage = -1;
    }
    engine.pageTimerPos = sampleCount;
}

} // namespace lumipane
