#pragma once
// How the processing thread and the UI thread share one engine record.
//
// The processor allocates the record as a GuardedEngine and hands its address
// to the editor; every access from either thread goes through `mutex`:
//   - The UI thread (message handlers, state calls, the editor) takes it with
//     UiEngineLock, and only for short, fixed-size work: one command, one frame
//     capture, applying a file or clipboard text already read into memory,
//     copying a state record in or out of a buffer. File, clipboard and host
//     stream I/O happen before or after, never while holding it. UiEngineLock
//     never sleeps inside the mutex, so releasing it never has a waiter to
//     wake: the processing thread's unlock stays out of the kernel.
//   - The processing thread never waits: it only try-locks. With the lock and
//     nothing deferred it runs the block straight from the host's lists; when
//     the try-lock fails the block ends with silence and its input is copied
//     into the processor's fixed-size pending store, to be run in order, with
//     its own sample count, before the next block that gets the lock.
//   - Input deferred before a restore or a (re)activation must not run after
//     it: the UI thread raises `inputGeneration` under the lock, and the
//     processing thread drops what it stored under an older generation.
//   - The frame counts belong to the UI thread. A bypass change seen by the
//     processing thread only raises `frameResetPending`; the UI thread clears
//     the counts before its next frame capture, and the relay of captured
//     frames always follows a capture.
// So no field is touched by both threads without the mutex, and the only
// thing processing can suffer from a busy UI thread is delay.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "DisplayEngine.h"

namespace lumipane {

struct GuardedEngine : DisplayEngine {
    std::mutex mutex;
    std::atomic<bool> frameResetPending{false};
    // Raised, under the lock, by every restore and (re)activation.
    std::atomic<uint32_t> inputGeneration{0};
};

// The guard of a record that the processor created (the address sent in
// "gbset" is such a record).
inline GuardedEngine& guarded(DisplayEngine& engine) {
    return static_cast<GuardedEngine&>(engine);
}

// UI thread: holds the engine for its scope. While the processing thread has
// it, this polls with short pauses instead of queueing on the mutex, since a
// queued waiter makes every unlock by the processing thread a system call.
class UiEngineLock {
  public:
    explicit UiEngineLock(DisplayEngine& engine) : mutex(guarded(engine).mutex) {
        for (int attempt = 0; !mutex.try_lock(); ++attempt) {
            // A block takes microseconds: yield first, then sleep a little.
            if (attempt < 8)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    ~UiEngineLock() { mutex.unlock(); }
    UiEngineLock(const UiEngineLock&) = delete;
    UiEngineLock& operator=(const UiEngineLock&) = delete;

  private:
    std::mutex& mutex;
};

// UI thread, holding the lock: carries out a frame-count reset the processing
// thread asked for.
inline void applyPendingFrameReset(GuardedEngine& engine) {
    if (engine.frameResetPending.exchange(false, std::memory_order_acquire)) {
        engine.framesWritten = 0;
        engine.framesRead = 0;
    }
}

// UI thread, holding the lock: whatever the processing thread has deferred so
// far is dropped before it runs.
inline void discardDeferredInput(GuardedEngine& engine) {
    engine.inputGeneration.fetch_add(1, std::memory_order_release);
}

} // namespace lumipane
