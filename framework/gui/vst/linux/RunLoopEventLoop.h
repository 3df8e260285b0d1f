#pragma once
// The toolkit's event loop on a VST 3 host's run loop (Linux): timers and descriptor
// watches become the host's timer and event handlers.
//
// Hosts call handlers while they walk their own tables of them, so a handler is never
// unregistered from inside its own callback: it is silenced at once (never called
// again) and taken off the host on the next tick of a timer of ours.
//
// The host watches a descriptor of ours (an epoll set holding the caller's one), never the
// caller's: it never sees a hang-up, which GLib-based hosts answer by dropping the watch
// behind our back, nor a descriptor closed while it is still registered.
//
// When the process exits (or the library is unloaded) the host may already be torn down:
// from then on nothing here calls into it.

#include "EventLoop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <map>
#include <memory>

namespace lumigui {

class RunLoopEventLoop : public IEventLoop {
  public:
    // Holds a reference to `runLoop` for as long as it lives.
    explicit RunLoopEventLoop(Steinberg::Linux::IRunLoop* runLoop);
    ~RunLoopEventLoop() override;
    RunLoopEventLoop(const RunLoopEventLoop&) = delete;
    RunLoopEventLoop& operator=(const RunLoopEventLoop&) = delete;

    uint64_t addTimer(uint32_t periodMs, Callback onTick) override;
    void removeTimer(uint64_t id) override;
    uint64_t addReadWatch(int fd, Callback onReadable) override;
    void removeReadWatch(uint64_t id) override;

    // Takes off their hosts the handlers that had to stay registered after their loop went
    // (the last one running when the loop was dropped inside its callback). Runs by itself
    // when the library is unloaded or the process exits; returns how many were left.
    static size_t releaseLeftovers();

  private:
    class Handler;
    struct Registry;
    // Shared with the timer that unregisters retired handlers, which may outlive this
    // object when it is destroyed from inside one of its own callbacks.
    std::shared_ptr<Registry> registry;
    uint64_t nextId = 1;
    std::map<uint64_t, Handler*> timers;
    std::map<uint64_t, Handler*> watches;
};

} // namespace lumigui
