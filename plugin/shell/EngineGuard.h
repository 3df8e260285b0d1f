#pragma once
// How the processing thread and the UI thread share one engine record.
//
// The processor allocates the record as a GuardedEngine and hands its address
// to the editor; every access from either thread goes through `mutex`:
//   - The UI thread (message handlers, state calls, the editor) takes it with
//     UiEngineLock, and only for short, fixed-size work: one command, one frame
//     capture, applying a file or clipboard text already read into memory,
//     copying a state record in or out of a buffer. File, clipboard and host
//     stream I/O happen before or after, never while holding it.
//   - The processing thread never waits: it only try-locks. Every block's
//     parameter changes and events are first copied into the processor's
//     fixed-size pending store; when the try-lock fails the block ends with
//     silence and its input stays pending, to be run in order, with its own
//     sample count, at the start of the next block that gets the lock.
//   - The frame counts belong to the UI thread. A bypass change seen by the
//     processing thread only raises `frameResetPending`; the UI thread clears
//     the counts before its next frame capture, and the relay of captured
//     frames always follows a capture.
// So no field is touched by both threads without the mutex, and the only
// thing processing can suffer from a busy UI thread is one block of delay.

#include <atomic>
#include <mutex>

#include "DisplayEngine.h"

namespace lumipane {

struct GuardedEngine : DisplayEngine {
    std::mutex mutex;
    std::atomic<bool> frameResetPending{false};
};

// The guard of a record that the processor created (the address sent in
// "gbset" is such a record).
inline GuardedEngine& guarded(DisplayEngine& engine) {
    return static_cast<GuardedEngine&>(engine);
}

class UiEngineLock {
  public:
    explicit UiEngineLock(DisplayEngine& engine) : lock(guarded(engine).mutex) {}

  private:
    std::lock_guard<std::mutex> lock;
};

// UI thread, holding the lock: carries out a frame-count reset the processing
// thread asked for.
inline void applyPendingFrameReset(GuardedEngine& engine) {
    if (engine.frameResetPending.exchange(false, std::memory_order_acquire)) {
        engine.framesWritten = 0;
        engine.framesRead = 0;
    }
}

} // namespace lumipane
