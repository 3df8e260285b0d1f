#include "RunLoopEventLoop.h"

#include <atomic>
#include <cstring>
#include <memory>

namespace lumigui {

using namespace Steinberg;

// One host-side handler object per timer or watch, counted by the host's references.
class RunLoopEventLoop::Handler : public Linux::ITimerHandler, public Linux::IEventHandler {
  public:
    explicit Handler(Callback cb) : callback(std::make_shared<Callback>(std::move(cb))) {}

    void PLUGIN_API onTimer() override { run(); }
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override { run(); }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            addRef();
            *obj = static_cast<Linux::ITimerHandler*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid)) {
            addRef();
            *obj = static_cast<Linux::IEventHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override {
        const uint32 left = --references;
        if (left == 0)
            delete this;
        return left;
    }

  private:
    void run() {
        // The callback may unregister this handler; both stay alive until it returns.
        addRef();
        std::shared_ptr<Callback> keep = callback;
        (*keep)();
        release();
    }
    virtual ~Handler() = default;
    std::shared_ptr<Callback> callback;
    std::atomic<uint32> references{1};
};

RunLoopEventLoop::RunLoopEventLoop(Linux::IRunLoop* loop) : runLoop(loop) {
    if (runLoop)
        runLoop->addRef();
}

RunLoopEventLoop::~RunLoopEventLoop() {
    while (!timers.empty())
        removeTimer(timers.begin()->first);
    while (!watches.empty())
        removeReadWatch(watches.begin()->first);
    if (runLoop)
        runLoop->release();
}

uint64_t RunLoopEventLoop::addTimer(uint32_t periodMs, Callback onTick) {
    if (!runLoop)
        return 0;
    auto* handler = new Handler(std::move(onTick));
    if (runLoop->registerTimer(handler, periodMs) != kResultOk) {
        handler->release();
        return 0;
    }
    const uint64_t id = nextId++;
    timers[id] = handler;
    return id;
}

void RunLoopEventLoop::removeTimer(uint64_t id) {
    auto it = timers.find(id);
    if (it == timers.end())
        return;
    Handler* handler = it->second;
    timers.erase(it);
    runLoop->unregisterTimer(handler);
    handler->release();
}

uint64_t RunLoopEventLoop::addReadWatch(int fd, Callback onReadable) {
    if (!runLoop)
        return 0;
    auto* handler = new Handler(std::move(onReadable));
    if (runLoop->registerEventHandler(handler, fd) != kResultOk) {
        handler->release();
        return 0;
    }
    const uint64_t id = nextId++;
    watches[id] = handler;
    return id;
}

void RunLoopEventLoop::removeReadWatch(uint64_t id) {
    auto it = watches.find(id);
    if (it == watches.end())
        return;
    Handler* handler = it->second;
    watches.erase(it);
    runLoop->unregisterEventHandler(handler);
    handler->release();
}

} // namespace lumigui
