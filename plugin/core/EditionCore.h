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
#include <climits>
#include <cstdint>
#include <mutex>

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

    // Adds a parameter point at `offset` (within the block) to the block's
    // points, ordered by offset (stable: points of one offset keep the host's
    // order).
    void addChangePoint(int32_t offset, const ParameterChange& change) {
        if (pointCount == kMaxChangePoints) [[unlikely]]
            return;
        // Insertion keeps the common case (points already in order) linear.
        int i = pointCount++;
        for (; i > 0 && points[i - 1].sampleOffset > offset; --i)
            points[i] = points[i - 1];
        points[i].sampleOffset = offset;
        points[i].change = change;
    }
    // Hands the block's events (to `useEvent`) and collected points (to
    // `useChange`) over as one list in offset order.
    template <typename Source, typename UseEvent, typename UseChange>
    void forEachInOrder(Source& source, UseEvent&& useEvent, UseChange&& useChange);
    // Forgets the deferred input when the UI thread restored or restarted
    // the engine since it was stored.
    void dropStaleInput() {
        const uint32_t generation = guardedEngine.inputGeneration.load(std::memory_order_acquire);
        if (generation != deferredGeneration) [[unlikely]] {
            deferred.clear();
            deferredGeneration = generation;
        }
    }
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
        // Points at the block's start act before every event: at once.
        pointCount = 0;
        source.forEachChange([&](int32_t offset, const ParameterChange& change) {
            if (offset <= 0)
                applyParameterChanges(guardedEngine, &change, 1, bypass);
            else
                addChangePoint(std::min(offset, samples), change);
        });
        forEachInOrder(
            source,
            [&](const EngineEvent& event) {
                handleBlockEvent(guardedEngine, event, samples, bypass);
            },
            [&](const ChangePoint& point) {
                applyParameterChanges(guardedEngine, &point.change, 1, bypass);
            });
        endBlock(guardedEngine, samples);
    } else {
        pointCount = 0;
        source.forEachChange([&](int32_t offset, const ParameterChange& change) {
            addChangePoint(std::clamp(offset, 0, samples), change);
        });
        deferred.beginBlock(samples);
        forEachInOrder(
            source, [&](const EngineEvent& event) { deferred.add(event); },
            [&](const ChangePoint& point) {
                EngineEvent event{};
                event.type = EngineEventType::Change;
                event.sampleOffset = point.sampleOffset;
                event.change = &point.change;
                deferred.add(event);
            });
    }
}

template <typename Source, typename UseEvent, typename UseChange>
void EditionCore::forEachInOrder(Source& source, UseEvent&& useEvent, UseChange&& useChange) {
    if (pointCount == 0) {
        source.forEachEvent(useEvent);
        return;
    }
    // Points at the block's start come before every event (the engine holds
    // an event's offset at 0 at least); the rest lie after it, so one
    // comparison with an event's own offset places them.
    int next = 0;
    for (; next < pointCount && points[next].sampleOffset == 0; ++next)
        useChange(points[next]);
    int32_t nextOffset = next < pointCount ? points[next].sampleOffset : INT32_MAX;
    source.forEachEvent([&](const EngineEvent& event) {
        if (event.sampleOffset >= nextOffset) {
            do
                useChange(points[next++]);
            while (next < pointCount && points[next].sampleOffset <= event.sampleOffset);
            nextOffset = next < pointCount ? points[next].sampleOffset : INT32_MAX;
        }
        useEvent(event);
    });
    for (; next < pointCount; ++next)
        useChange(points[next]);
}

} // namespace lumipane
