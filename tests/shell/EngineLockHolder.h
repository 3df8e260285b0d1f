#pragma once
// Plays a UI thread that holds the engine's lock, the way the editor does while
// it copies from the record, for as long as a test needs: the processing thread
// then has to defer its blocks.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "DisplayEngine.h"
#include "EngineGuard.h"

namespace lumipane::test {

class EngineLockHolder {
  public:
    // Returns once the lock is held.
    explicit EngineLockHolder(DisplayEngine& engine) : engine(engine) {
        holder = std::thread([this] {
            UiEngineLock engineLock(this->engine);
            std::unique_lock state(stateMutex);
            held = true;
            changed.notify_all();
            changed.wait(state, [this] { return releaseAsked; });
        });
        std::unique_lock state(stateMutex);
        changed.wait(state, [this] { return held; });
    }
    ~EngineLockHolder() { release(); }
    EngineLockHolder(const EngineLockHolder&) = delete;
    EngineLockHolder& operator=(const EngineLockHolder&) = delete;

    // Returns once the lock is free again.
    void release() {
        if (!holder.joinable())
            return;
        {
            std::lock_guard state(stateMutex);
            releaseAsked = true;
        }
        changed.notify_all();
        holder.join();
    }

  private:
    DisplayEngine& engine;
    std::mutex stateMutex;
    std::condition_variable changed;
    bool held = false;
    bool releaseAsked = false;
    std::thread holder;
};

} // namespace lumipane::test
