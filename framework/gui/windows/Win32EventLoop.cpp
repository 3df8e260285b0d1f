#include "Win32EventLoop.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace lumigui {
namespace {

// The timer procedure gets only the thread's timer number: the callbacks are found in
// one table for the process, keyed by thread and number.
using TimerKey = std::pair<DWORD, UINT_PTR>;

struct TimerTable {
    std::mutex lock;
    std::map<TimerKey, std::shared_ptr<IEventLoop::Callback>> callbacks;
};

TimerTable& table() {
    static TimerTable t;
    return t;
}

// A loop's timer ids carry the thread that owns the timer, which alone can kill it.
uint64_t makeId(DWORD thread, UINT_PTR timer) {
    return (uint64_t(thread) << 32) | uint64_t(uint32_t(timer));
}
TimerKey keyOf(uint64_t id) {
    return {DWORD(id >> 32), UINT_PTR(uint32_t(id))};
}

void CALLBACK onTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    std::shared_ptr<IEventLoop::Callback> callback;
    {
        TimerTable& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.callbacks.find({GetCurrentThreadId(), timer});
        if (it == t.callbacks.end())
            return;
        callback = it->second;
    }
    // Held here: the callback may remove its own timer.
    (*callback)();
}

} // namespace

Win32EventLoop::~Win32EventLoop() {
    while (!timers.empty())
        removeTimer(*timers.begin());
}

uint64_t Win32EventLoop::addTimer(uint32_t periodMs, Callback onTick) {
    const UINT_PTR timer =
        SetTimer(nullptr, 0, std::max<UINT>(periodMs, USER_TIMER_MINIMUM), &onTimer);
    if (timer == 0)
        return 0;
    if (timer > 0xFFFFFFFFu) { // ids fit in 32 bits in practice; anything else is refused
        KillTimer(nullptr, timer);
        return 0;
    }
    const DWORD thread = GetCurrentThreadId();
    {
        TimerTable& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        t.callbacks[{thread, timer}] = std::make_shared<Callback>(std::move(onTick));
    }
    const uint64_t id = makeId(thread, timer);
    timers.insert(id);
    return id;
}

void Win32EventLoop::removeTimer(uint64_t id) {
    if (timers.erase(id) == 0)
        return;
    const TimerKey key = keyOf(id);
    // Only the owning thread can kill a thread timer; from another thread the entry is
    // dropped, so the timer's next tick finds nothing to run.
    if (key.first == GetCurrentThreadId())
        KillTimer(nullptr, key.second);
    TimerTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.callbacks.erase(key);
}

uint64_t Win32EventLoop::addReadWatch(int, Callback) {
    return 0;
}

void Win32EventLoop::removeReadWatch(uint64_t) {}

} // namespace lumigui
