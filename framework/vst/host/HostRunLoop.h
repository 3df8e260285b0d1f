#pragma once
// The host side of a plug-in window on Linux: a run loop that plug-in views register
// their descriptor handlers and timers with, driven by the host (or a test) on its thread.

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

namespace lumipane::vsthost {

class HostRunLoop : public Steinberg::Linux::IRunLoop {
  public:
    HostRunLoop() = default;
    HostRunLoop(const HostRunLoop&) = delete;
    HostRunLoop& operator=(const HostRunLoop&) = delete;

    Steinberg::tresult PLUGIN_API registerEventHandler(
        Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API
    unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval ms) override;
    Steinberg::tresult PLUGIN_API
    unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override;

    // Waits for descriptors and fires due timers for `ms` milliseconds.
    void runFor(int ms);
    // Serves the descriptors that are ready and the timers that are due, without waiting
    // (a host's idle call).
    void runPending() { runOnce(0); }
    // Runs until `done` is true or `timeoutMs` passed; returns `done()`.
    bool runUntil(const std::function<bool()>& done, int timeoutMs);
    size_t handlerCount() const { return handlers.size(); }
    size_t timerCount() const { return timers.size(); }

    // Behaves as GLib-based hosts do: a watch whose descriptor hung up, failed or was closed
    // is dropped once it has been called (their source ends), so a plug-in that
    // unregisters it later removes something the host no longer has.
    void dropWatchesOnHangUp(bool drop) { dropOnHangUp = drop; }
    // Unregistrations of a handler this loop did not hold (never registered, unregistered
    // twice, or dropped as above): a GLib-based host logs a critical for each.
    size_t strayUnregistrations() const { return strays; }

  private:
    using Clock = std::chrono::steady_clock;
    struct Watch {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer {
        Steinberg::Linux::ITimerHandler* handler;
        Clock::duration period;
        Clock::time_point due;
    };
    virtual ~HostRunLoop();
    void runOnce(int maxWaitMs);

    std::vector<Watch> handlers;
    std::vector<Steinberg::Linux::IEventHandler*> dropped; // each still holding a reference
    std::vector<Timer> timers;
    bool dropOnHangUp = false;
    size_t strays = 0;
    std::atomic<Steinberg::uint32> references{1};
};

} // namespace lumipane::vsthost
