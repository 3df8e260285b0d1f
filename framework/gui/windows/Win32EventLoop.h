#pragma once
// The toolkit's event loop on Windows: thread timers (SetTimer without a window) that
// fire through the message loop of the thread that created them, the host's UI thread.
// Windows gives a plug-in no descriptors to watch, so read watches are refused.

#include "EventLoop.h"

#include <set>

namespace lumigui {

class Win32EventLoop : public IEventLoop {
  public:
    Win32EventLoop() = default;
    // Kills the timers still running.
    ~Win32EventLoop() override;
    Win32EventLoop(const Win32EventLoop&) = delete;
    Win32EventLoop& operator=(const Win32EventLoop&) = delete;

    // Periods below the system's minimum (10 ms) are raised to it.
    uint64_t addTimer(uint32_t periodMs, Callback onTick) override;
    void removeTimer(uint64_t id) override;
    uint64_t addReadWatch(int fd, Callback onReadable) override;
    void removeReadWatch(uint64_t id) override;

    size_t timerCount() const { return timers.size(); }

  private:
    std::set<uint64_t> timers;
};

} // namespace lumigui
