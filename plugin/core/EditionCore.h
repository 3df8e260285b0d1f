#pragma once
// The core of one plug-in instance, below both editions' shells: the engine
// behind its guard (EngineGuard.h holds the thread rules), the run-or-defer
// cycle of a block, the activation reset and the saved state in and out. A
// shell only converts its host's calls, events and buffers into these.
//
// One timing rule for both editions: every item of a block acts at its own
// sample offset, in the order it was sent. A VST 3 host delivers CC 7, CC 11
// and program changes as MIDI-mapped parameter points with offsets, apart
// from the events: they are merged with the events by offset here, a change
// before an event at the same offset (as a MIDI file puts a program change
// before the notes it is for). An LV2 host sends all of them in one sequence,
// whose order stays.

#include <algorithm>
#include <cstdint>

#include "BlockStep.h"
#include "DeferredInput.h"
#include "EngineGuard.h"
#include "SavedState.h"

namespace lumipane {

class EditionCore {
  public:
    // Parameter points of one block the merge keeps; MIDI at its fastest
    // carries a few per millisecond.
    static constexpr int kMaxChangePoints = 1024;

    GuardedEngine& engine() { return guardedEngine; }

    // Processing thread: one block of `samples` samples, never waiting. The
    // shell's `source` hands over the host's input:
    //   source.forEachChange(use): use(offset, change) for every parameter
    //     point, in any order;
    //   source.forEachEvent(use): use(event) for every event, in the host's
    //     order (by offset, as both formats require).
    // With the engine free, the input deferred so far runs first, then this
    // block; with the UI thread holding it, the block is deferred.
    template <typename Source> void process(int32_t samples, Source& source);

    // Processing thread: asks the UI thread to restart the editor's frame
    // stream (VST 3's bypass switch).
    void requestFrameReset() {
        guardedEngine.frameResetPending.store(true, std::memory_order_release);
    }

    // UI thread: an (re)activation starts the frame counts afresh and drops the
    // input deferred before it, which may be for another rate or session.
    void restart();

    // UI thread: the state as the host saves it; false when it could not be made.
    bool save(SavedState& state);
    // UI thread: restores a state the shell read from its host; false (and the
    // engine untouched) when it is refused. Input deferred before a restore
    // never runs after it.
    bool restore(const SavedState& state);

  private:
    struct ChangePoint {
        int32_t sampleOffset;
        ParameterChange change;
    };

    // Collects the block's parameter points, ordered by their offset within
    // the block (stable: points of one offset keep the host's order).
    template <typename Source> void collectChanges(int32_t samples, Source& source);
    // Hands `use` the block's events and collected points as one list in
    // offset order.
    template <typename Source, typename Use>
    void forEachInOrder(int32_t samples, Source& source, Use&& use);
    // Forgets the deferred input when the UI thread restored or restarted
    // the engine since it was stored.
    void dropStaleInput();
    // Holding the engine: runs every deferred block in order.
    void runDeferred();

    GuardedEngine guardedEngine;
    DeferredInput deferred;
    // The engine's input generation that `deferred` belongs to.
    uint32_t deferredGeneration = 0;
    ChangePoint points[kMaxChangePoints];
    int pointCount = 0;
};

template <typename Source> void EditionCore::process(int32_t samples, Source& source) {
    samples = std::max(samples, 0);
    collectChanges(samples, source);
    dropStaleInput();
    std::unique_lock lock(guardedEngine.mutex, std::try_to_lock);
    if (lock.owns_lock()) {
        // A restore may have finished between the check above and the lock.
        dropStaleInput();
        if (deferred.blockCount() > 0)
            runDeferred();
        // Bypass never reaches the engine: the shell settles it.
        bool bypass = false;
        beginBlock(guardedEngine);
        forEachInOrder(samples, source, [&](const EngineEvent& event) {
            handleBlockEvent(guardedEngine, event, samples, bypass);
        });
        endBlock(guardedEngine, samples);
    } else {
        deferred.beginBlock(samples);
        forEachInOrder(samples, source, [&](const EngineEvent& event) { deferred.add(event); });
    }
}

template <typename Source> void EditionCore::collectChanges(int32_t samples, Source& source) {
    pointCount = 0;
    source.forEachChange([&](int32_t offset, const ParameterChange& change) {
        if (pointCount == kMaxChangePoints)
            return;
        const ChangePoint point{std::clamp(offset, 0, samples), change};
        // Insertion keeps the common case (points already in order) linear.
        int at = pointCount++;
        for (; at > 0 && points[at - 1].sampleOffset > point.sampleOffset; --at)
            points[at] = points[at - 1];
        points[at] = point;
    });
}

template <typename Source, typename Use>
void EditionCore::forEachInOrder(int32_t samples, Source& source, Use&& use) {
    int next = 0;
    auto usePointsUpTo = [&](int32_t offset) {
        for (; next < pointCount && points[next].sampleOffset <= offset; ++next) {
            EngineEvent event{};
            event.type = EngineEventType::Change;
            event.sampleOffset = points[next].sampleOffset;
            event.change = &points[next].change;
            use(event);
        }
    };
    source.forEachEvent([&](const EngineEvent& event) {
        usePointsUpTo(std::clamp(event.sampleOffset, 0, samples));
        use(event);
    });
    usePointsUpTo(samples);
}

} // namespace lumipane
