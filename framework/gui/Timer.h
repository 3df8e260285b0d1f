#pragma once
// A periodic timer that fires on the UI thread through the event loop.

#include "BaseObject.h"
#include "EventLoop.h"

#include <functional>

namespace lumigui {

class CVSTGUITimer : public CBaseObject {
  public:
    // Messages are compared by address, so there is exactly one copy of the text.
    static const IdStringPtr kMsgTimer;

    // Each tick sends `kMsgTimer` to `target`, which is not owned.
    CVSTGUITimer(CBaseObject* target, uint32_t periodMs = 100, bool doStart = false);
    CVSTGUITimer(std::function<void(CVSTGUITimer*)> callback, uint32_t periodMs = 100,
                 bool doStart = false);
    ~CVSTGUITimer() override;

    // Uses `loop` instead of the default loop from the next start on.
    void setEventLoop(EventLoopPtr loop) { eventLoop = std::move(loop); }
    // Starts ticking; false when there is no loop to run on.
    bool start();
    bool stop();
    bool isRunning() const { return timerId != 0; }
    // Changes the period; a running timer goes on at the new period.
    bool setFireTime(uint32_t periodMs);
    uint32_t getFireTime() const { return period; }

  private:
    void fire();
    EventLoopPtr activeLoop;
    EventLoopPtr eventLoop;
    CBaseObject* target = nullptr;
    std::function<void(CVSTGUITimer*)> callback;
    uint32_t period;
    uint64_t timerId = 0;
};

} // namespace lumigui
