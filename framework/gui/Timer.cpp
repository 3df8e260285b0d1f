/*
 * A timer adds a callback to an event loop when started and removes it when stopped; each tick
 * calls the callback if one was given, and otherwise notifies the target. The loop the timer was
 * started on is kept in activeLoop, so stop removes the timer from that same loop even if
 * setEventLoop has named another one since.
 */
#include "Timer.h"

namespace lumigui {

const IdStringPtr CVSTGUITimer::kMsgTimer = "timer fired";

CVSTGUITimer::CVSTGUITimer(CBaseObject* t, uint32_t periodMs, bool doStart)
    : target(t), period(periodMs) {
    if (doStart)
        start();
}

CVSTGUITimer::CVSTGUITimer(std::function<void(CVSTGUITimer*)> cb, uint32_t periodMs, bool doStart)
    : callback(std::move(cb)), period(periodMs) {
    if (doStart)
        start();
}

CVSTGUITimer::~CVSTGUITimer() {
    stop();
}

bool CVSTGUITimer::start() {
    // Starting a timer that is already running changes nothing and reports success.
    if (timerId)
        return true;
    EventLoopPtr loop = eventLoop ? eventLoop : defaultEventLoop();
    if (!loop)
        return false;
    timerId = loop->addTimer(period, [this] { fire(); });
    // An id of zero means the loop refused the timer; activeLoop then stays empty and isRunning
    // reports false.
    if (timerId)
        activeLoop = std::move(loop);
    return timerId != 0;
}

bool CVSTGUITimer::stop() {
    if (!timerId)
        return false;
    activeLoop->removeTimer(timerId);
    timerId = 0;
    activeLoop.reset();
    return true;
}

bool CVSTGUITimer::setFireTime(uint32_t periodMs) {
    period = periodMs;
    if (timerId) {
        // Restarting is how the new period reaches the loop, so the result is whatever start
        // returns.
        stop();
        return start();
    }
    return true;
}

void CVSTGUITimer::fire() {
    // The target may drop the last reference to this timer while it handles the tick.
    SharedPointer<CVSTGUITimer> keep(this);
    if (callback)
        callback(this);
    else if (target)
        target->notify(this, kMsgTimer);
}

} // namespace lumigui
