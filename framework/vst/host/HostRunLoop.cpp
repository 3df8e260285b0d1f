/*
 * Keeps the descriptor watches and timers that plug-in code registers, each holding one reference
 * on its handler, and serves them from runOnce on the caller's thread. runOnce polls the watched
 * descriptors for at most the time until the earliest timer, calls handlers whose descriptors
 * woke, then fires due timers; runFor, runUntil and runPending are loops over it. Handlers are
 * looked up again before each call, since an earlier callback may have unregistered them. In drop
 * mode a hung-up watch moves to dropped after its call.
 */
#include "HostRunLoop.h"

#include <algorithm>
#include <poll.h>

namespace lumipane::vsthost {

using namespace Steinberg;

// Releases the registration reference of every handler still held, including dropped watches,
// whose reference moved with them.
HostRunLoop::~HostRunLoop() {
    for (Watch& w : handlers)
        w.handler->release();
    for (Linux::IEventHandler* handler : dropped)
        handler->release();
    for (Timer& t : timers)
        t.handler->release();
}

uint32 PLUGIN_API HostRunLoop::release() {
    const uint32 left = --references;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API HostRunLoop::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) ||
        FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        addRef();
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostRunLoop::registerEventHandler(Linux::IEventHandler* handler,
                                                     Linux::FileDescriptor fd) {
    if (!handler || fd < 0)
        return kInvalidArgument;
    handler->addRef();
    // Duplicates are not checked: a handler registered twice gets two watches, and each unregister
    // removes the first match.
    handlers.push_back({handler, fd});
    return kResultOk;
}

tresult PLUGIN_API HostRunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
    auto it = std::find_if(handlers.begin(), handlers.end(),
                           [&](const Watch& w) { return w.handler == handler; });
    if (it == handlers.end()) {
        // A handler missing from the watch list counts as a stray even when it is found among the
        // dropped watches, released and answered with kResultOk.
        ++strays;
        auto gone = std::find(dropped.begin(), dropped.end(), handler);
        if (gone == dropped.end())
            return kInvalidArgument;
        dropped.erase(gone);
        handler->release();
        return kResultOk;
    }
    handlers.erase(it);
    handler->release();
    return kResultOk;
}

tresult PLUGIN_API HostRunLoop::registerTimer(Linux::ITimerHandler* handler,
                                              Linux::TimerInterval ms) {
    // A zero interval would make the timer due again on every pass, since its next due time would
    // equal the firing time.
    if (!handler || ms == 0)
        return kInvalidArgument;
    handler->addRef();
    const auto period = std::chrono::milliseconds(ms);
    // The first firing comes one period after registration, not at once.
    timers.push_back({handler, period, Clock::now() + period});
    return kResultOk;
}

tresult PLUGIN_API HostRunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.handler == handler; });
    if (it == timers.end()) {
        ++strays;
        return kInvalidArgument;
    }
    timers.erase(it);
    handler->release();
    return kResultOk;
}

void HostRunLoop::runOnce(int maxWaitMs) {
    auto wait = std::chrono::milliseconds(maxWaitMs);
    const auto now = Clock::now();
    // Shortens the wait to the earliest timer: with maxWaitMs 10 and a timer due in 3.7 ms the
    // cast truncates to 3; an overdue timer clamps to 0.
    for (const Timer& t : timers)
        wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::max(Clock::duration::zero(), t.due - now)));
    std::vector<pollfd> fds;
    std::vector<std::pair<Linux::IEventHandler*, bool>> ready; // and whether it hung up
    for (const Watch& w : handlers)
        fds.push_back({w.fd, POLLIN, 0});
    poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    // POLLNVAL (a closed descriptor) wakes a handler only in drop mode; otherwise such a watch is
    // never served.
    const short wakes = POLLIN | POLLHUP | POLLERR | (dropOnHangUp ? POLLNVAL : 0);
    // fds and handlers share indexes because nothing changes the watch list between building fds
    // and this scan.
    for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents & wakes)
            ready.emplace_back(handlers[i].handler,
                               (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0);
    // Handlers may unregister themselves or others while they run.
    for (auto [handler, hungUp] : ready) {
        auto it = std::find_if(handlers.begin(), handlers.end(),
                               [&](const Watch& w) { return w.handler == handler; });
        if (it == handlers.end())
            continue;
        const int fd = it->fd;
        // The extra reference keeps the handler alive if its callback unregisters itself and the
        // registration reference is dropped.
        handler->addRef();
        handler->onFDIsSet(fd);
        if (hungUp && dropOnHangUp) {
            // Searched again because the callback may have erased watches, leaving `it` invalid.
            it = std::find_if(handlers.begin(), handlers.end(),
                              [&](const Watch& w) { return w.handler == handler; });
            if (it != handlers.end()) {
                handlers.erase(it);
                dropped.push_back(handler); // the registration's reference goes with it
            }
        }
        handler->release();
    }
    std::vector<Linux::ITimerHandler*> due;
    const auto fired = Clock::now();
    // The next due time counts from this pass, so a 10 ms timer served 25 ms late fires once, not
    // three times.
    for (Timer& t : timers)
        if (t.due <= fired) {
            due.push_back(t.handler);
            t.due = fired + t.period;
        }
    for (Linux::ITimerHandler* handler : due) {
        // Skips a timer that an earlier onTimer in this pass unregistered.
        if (std::none_of(timers.begin(), timers.end(),
                         [&](const Timer& t) { return t.handler == handler; }))
            continue;
        handler->addRef();
        handler->onTimer();
        handler->release();
    }
}

void HostRunLoop::runFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // The +1 offsets truncation: with 0.4 ms left the cast gives 0, and the loop would spin with
    // zero waits; 37.6 ms left waits 38.
    for (auto now = Clock::now(); now < end; now = Clock::now())
        runOnce(static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) +
                1);
}

bool HostRunLoop::runUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Each pass waits at most 10 ms, so `done` is checked about that often; a timeout of 0 returns
    // done() without running.
    while (!done() && Clock::now() < end)
        runOnce(10);
    return done();
}

} // namespace lumipane::vsthost
