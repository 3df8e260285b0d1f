/*
 * Holds the default loop and implements ManualEventLoop. Timers and watches live in maps keyed by
 * ids from one shared counter that starts at 1, so ids never repeat and never equal 0, the refusal
 * value. advance fires timers on a clock that moves only when told, pollOnce runs the handlers of
 * ready descriptors, and runUntil alternates the two against a real-time deadline.
 */
#include "EventLoop.h"

#include "DescriptorWait.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace lumigui {
namespace {
EventLoopPtr& defaultLoopSlot() {
    static EventLoopPtr loop;
    return loop;
}
} // namespace

EventLoopPtr defaultEventLoop() {
    return defaultLoopSlot();
}
void setDefaultEventLoop(EventLoopPtr loop) {
    defaultLoopSlot() = std::move(loop);
}

uint64_t ManualEventLoop::addTimer(uint32_t periodMs, Callback onTick) {
    const uint64_t id = nextId++;
    // A period of 0 would leave the timer due at the same instant forever inside advance.
    const uint32_t period = std::max<uint32_t>(periodMs, 1);
    timers[id] = {period, nowMs + period, std::make_shared<Callback>(std::move(onTick))};
    return id;
}

void ManualEventLoop::removeTimer(uint64_t id) {
    timers.erase(id);
}

uint64_t ManualEventLoop::addReadWatch(int fd, Callback onReadable) {
    const uint64_t id = nextId++;
    watches[id] = {fd, std::make_shared<Callback>(std::move(onReadable))};
    return id;
}

void ManualEventLoop::removeReadWatch(uint64_t id) {
    watches.erase(id);
}

void ManualEventLoop::advance(uint32_t ms) {
    const uint64_t end = nowMs + ms;
    for (;;) {
        // The earliest due timer, the older one first on a tie.
        auto next = timers.end();
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->second.due <= end &&
                (next == timers.end() || it->second.due < next->second.due))
                next = it;
        if (next == timers.end())
            break;
        // The clock moves to each firing time before the handler runs. With a period of 10 from
        // time 0, advance(25) fires at 10 and 20, then stops at 25 with the next firing due at 30.
        nowMs = next->second.due;
        next->second.due += next->second.period;
        // A handler may remove its own timer; the callback object outlives that.
        std::shared_ptr<Callback> onTick = next->second.onTick;
        (*onTick)();
    }
    nowMs = end;
}

bool ManualEventLoop::pollOnce(int timeoutMs) {
    std::vector<int> fds;
    std::vector<uint64_t> ids;
    // Ids are copied first because a handler may remove watches; the lookup below skips any that
    // an earlier handler removed during this poll.
    for (const auto& [id, watch] : watches) {
        fds.push_back(watch.fd);
        ids.push_back(id);
    }
    std::vector<bool> ready;
    // With no watches it returns at once without waiting, so runUntil moves the clock on instead.
    if (fds.empty() || !waitForReadable(fds, timeoutMs, ready))
        return false;
    bool ran = false;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (!ready[i])
            continue;
        auto it = watches.find(ids[i]);
        if (it == watches.end())
            continue;
        std::shared_ptr<Callback> onReadable = it->second.onReadable;
        (*onReadable)();
        ran = true;
    }
    return ran;
}

bool ManualEventLoop::runUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        // Each round waits at most 20 ms, and when no handler ran the clock moves on by 20 ms, so
        // timers still fire while descriptors stay quiet.
        if (!pollOnce(static_cast<int>(std::min<long long>(left, 20))))
            advance(20);
    }
    return true;
}

} // namespace lumigui
