#include "RunLoopEventLoop.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace lumigui {

using namespace Steinberg;

namespace {
// How soon a handler removed from inside its own callback leaves the host's tables.
constexpr Linux::TimerInterval kReapPeriodMs = 10;
} // namespace

// One host-side handler object per timer or watch, counted by the host's references.
class RunLoopEventLoop::Handler : public Linux::ITimerHandler, public Linux::IEventHandler {
  public:
    Handler(Callback cb, int watchedFd)
        : fd(watchedFd), callback(std::make_shared<Callback>(std::move(cb))) {}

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

    // Whether the host is inside this handler's callback now.
    bool isRunning() const { return running > 0; }
    // From now on the host's calls do nothing.
    void silence() { callback.reset(); }
    // A silenced watch still registered for the same descriptor serves a new watch.
    void revive(Callback cb) { callback = std::make_shared<Callback>(std::move(cb)); }

    // Lets go of the loop's own reference from inside this handler's callback. A host that
    // holds references of its own frees the handler when it lets go of it; from a host
    // that holds none the handler is kept for good, since the host may call it again.
    void releaseWhileRunning() {
        if (references > 2) // the loop's, the running call's and the host's
            release();
    }

    const int fd; // -1 for timers

  private:
    void run() {
        if (!callback)
            return;
        // The callback may remove this handler or drop the loop; both stay alive until
        // it returns.
        addRef();
        ++running;
        std::shared_ptr<Callback> keep = callback;
        (*keep)();
        --running;
        release();
    }
    virtual ~Handler() = default;
    std::shared_ptr<Callback> callback;
    int running = 0;
    std::atomic<uint32> references{1};
};

struct RunLoopEventLoop::Registry : std::enable_shared_from_this<Registry> {
    struct Retired {
        Handler* handler;
        bool timer;
    };

    explicit Registry(Linux::IRunLoop* loop) : runLoop(loop) {
        if (runLoop)
            runLoop->addRef();
    }
    ~Registry() {
        if (runLoop)
            runLoop->release();
    }

    void unregister(Handler* handler, bool timer) {
        if (timer)
            runLoop->unregisterTimer(handler);
        else
            runLoop->unregisterEventHandler(handler);
        handler->release();
    }

    // Silences `handler` and takes it off the host now, or on the reaper's next tick when
    // the host is inside its callback.
    void retire(Handler* handler, bool timer) {
        handler->silence();
        if (!handler->isRunning()) {
            unregister(handler, timer);
            return;
        }
        retired.push_back({handler, timer});
        startReaper();
    }

    // A silenced watch on `fd` that the host still holds, taken back for a new callback
    // (the descriptor number was closed and reused); null when there is none.
    Handler* reclaimWatch(int fd, Callback& cb) {
        auto it = std::find_if(retired.begin(), retired.end(),
                               [&](const Retired& r) { return !r.timer && r.handler->fd == fd; });
        if (it == retired.end())
            return nullptr;
        Handler* handler = it->handler;
        retired.erase(it);
        handler->revive(std::move(cb));
        return handler;
    }

    void startReaper() {
        if (reaper)
            return;
        // The reaper holds the registry; the registry lets it go when it is removed.
        std::weak_ptr<Registry> weak = weak_from_this();
        auto* handler = new Handler(
            [weak] {
                if (auto self = weak.lock())
                    self->reap();
            },
            -1);
        if (runLoop->registerTimer(handler, kReapPeriodMs) != kResultOk) {
            handler->release();
            return;
        }
        reaper = handler;
        keepAlive = shared_from_this();
    }

    void reap() {
        std::vector<Retired> pending;
        pending.swap(retired);
        for (const Retired& r : pending) {
            if (r.handler->isRunning())
                retired.push_back(r);
            else
                unregister(r.handler, r.timer);
        }
        // Once the loop is gone and nothing is left, the registry goes with the reaper's
        // callback; the reaper, still running, stays registered but silent until the
        // host's run loop lets it go.
        if (orphaned && retired.empty() && keepAlive) {
            reaper->silence();
            reaper->releaseWhileRunning();
            keepAlive.reset();
        }
    }

    // The loop is gone: everything left is retired, the reaper included once it is idle.
    void orphan() {
        orphaned = true;
        if (!reaper)
            return;
        if (retired.empty() && !reaper->isRunning()) {
            Handler* handler = reaper;
            reaper = nullptr;
            handler->silence();
            unregister(handler, true);
            keepAlive.reset(); // may destroy this registry
        }
    }

    Linux::IRunLoop* runLoop;
    std::vector<Retired> retired;
    Handler* reaper = nullptr;
    bool orphaned = false;
    std::shared_ptr<Registry> keepAlive;
};

RunLoopEventLoop::RunLoopEventLoop(Linux::IRunLoop* loop)
    : registry(std::make_shared<Registry>(loop)) {}

RunLoopEventLoop::~RunLoopEventLoop() {
    for (auto& [id, handler] : timers)
        registry->retire(handler, true);
    for (auto& [id, handler] : watches)
        registry->retire(handler, false);
    if (registry->runLoop)
        registry->orphan();
}

uint64_t RunLoopEventLoop::addTimer(uint32_t periodMs, Callback onTick) {
    if (!registry->runLoop)
        return 0;
    auto* handler = new Handler(std::move(onTick), -1);
    if (registry->runLoop->registerTimer(handler, periodMs) != kResultOk) {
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
    registry->retire(handler, true);
}

uint64_t RunLoopEventLoop::addReadWatch(int fd, Callback onReadable) {
    if (!registry->runLoop)
        return 0;
    Handler* handler = registry->reclaimWatch(fd, onReadable);
    if (!handler) {
        handler = new Handler(std::move(onReadable), fd);
        if (registry->runLoop->registerEventHandler(handler, fd) != kResultOk) {
            handler->release();
            return 0;
        }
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
    registry->retire(handler, false);
}

} // namespace lumigui
