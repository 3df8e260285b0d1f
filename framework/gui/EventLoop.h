#pragma once
// Timers and file-descriptor watches on the UI thread. The toolkit owns no thread and no
// loop: a host's run loop (or a test's manual loop) stands behind this interface.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace lumigui {

class IEventLoop {
  public:
    using Callback = std::function<void()>;
    virtual ~IEventLoop() = default;
    // Returns 0 when the loop cannot take the timer or watch.
    virtual uint64_t addTimer(uint32_t periodMs, Callback onTick) = 0;
    virtual void removeTimer(uint64_t id) = 0;
    virtual uint64_t addReadWatch(int fd, Callback onReadable) = 0;
    virtual void removeReadWatch(uint64_t id) = 0;
};

// Shared, so that work still running when its frame is gone (a file dialog) keeps the
// loop it registered with.
using EventLoopPtr = std::shared_ptr<IEventLoop>;

// The loop used by frames and timers that were given none.
EventLoopPtr defaultEventLoop();
void setDefaultEventLoop(EventLoopPtr loop);

// A loop driven by hand: time advances only when told, watches are polled on request.
// Tests and off-screen tools use it.
class ManualEventLoop : public IEventLoop {
  public:
    uint64_t addTimer(uint32_t periodMs, Callback onTick) override;
    void removeTimer(uint64_t id) override;
    uint64_t addReadWatch(int fd, Callback onReadable) override;
    void removeReadWatch(uint64_t id) override;

    // Moves the clock on by `ms`, firing every timer that falls due, in time order.
    void advance(uint32_t ms);
    // Waits up to `timeoutMs` for a watched descriptor and runs the handlers of the
    // readable ones; returns whether any ran.
    bool pollOnce(int timeoutMs);
    // Polls until `done` returns true or `timeoutMs` of waiting ran out.
    bool runUntil(const std::function<bool()>& done, int timeoutMs);
    uint64_t now() const { return nowMs; }
    size_t timerCount() const { return timers.size(); }
    size_t watchCount() const { return watches.size(); }

  private:
    struct Timer {
        uint32_t period;
        uint64_t due;
        std::shared_ptr<Callback> onTick;
    };
    struct Watch {
        int fd;
        std::shared_ptr<Callback> onReadable;
    };
    uint64_t nowMs = 0;
    uint64_t nextId = 1;
    std::map<uint64_t, Timer> timers;
    std::map<uint64_t, Watch> watches;
};

} // namespace lumigui
