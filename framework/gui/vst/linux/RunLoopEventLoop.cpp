#include "RunLoopEventLoop.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <sys/epoll.h>
#include <unistd.h>

namespace lumigui {

using namespace Steinberg;

namespace {
// How soon a handler removed from inside its own callback leaves the host's tables.
constexpr Linux::TimerInterval kReapPeriodMs = 10;

// Set when the process exits or the library is unloaded. Hosts tear their run loops down in
// static destructors of their own, in an order nobody here controls (and an X server that
// goes away ends the process from inside one of our callbacks), so nothing calls a host
// after this.
std::atomic<bool> libraryEnding{false};

// The descriptor the host watches for `fd`: an epoll set holding `fd`, readable while `fd`
// is, that never hangs up and stays open until the host let go of it. -1 when `fd` cannot
// be put in one (a regular file is always readable anyway); the host then watches `fd`.
int hostDescriptorFor(int fd) {
    const int set = epoll_create1(EPOLL_CLOEXEC);
    if (set < 0)
        return -1;
    epoll_event interest{};
    interest.events = EPOLLIN;
    interest.data.fd = fd;
    if (epoll_ctl(set, EPOLL_CTL_ADD, fd, &interest) != 0) {
        close(set);
        return -1;
    }
    return set;
}
} // namespace

// One host-side handler object per timer or watch, counted by the host's references.
class RunLoopEventLoop::Handler : public Linux::ITimerHandler, public Linux::IEventHandler {
  public:
    // `ownFd` is the descriptor of ours the host watches (closed with the handler), or -1.
    Handler(Callback cb, int ownFd)
        : hostFd(ownFd), callback(std::make_shared<Callback>(std::move(cb))) {}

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

    const int hostFd;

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
    virtual ~Handler() {
        if (hostFd >= 0)
            close(hostFd);
    }
    std::shared_ptr<Callback> callback;
    int running = 0;
    std::atomic<uint32> references{1};
};

struct RunLoopEventLoop::Registry : std::enable_shared_from_this<Registry> {
    struct Retired {
        Handler* handler;
        bool timer;
    };
    // A silent timer still registered with its host after its loop went.
    struct Leftover {
        Linux::IRunLoop* runLoop;
        Handler* handler;
    };

    explicit Registry(Linux::IRunLoop* loop) : runLoop(loop) {
        if (runLoop)
            runLoop->addRef();
    }
    ~Registry() {
        if (runLoop && !libraryEnding)
            runLoop->release();
    }

    // Never destroyed: it is used while the library ends. Kept in the library's own
    // storage rather than on the heap, so nothing is left behind once it is unloaded.
    static std::vector<Leftover>& leftovers() {
        alignas(std::vector<Leftover>) static unsigned char storage[sizeof(std::vector<Leftover>)];
        static auto* list = new (storage) std::vector<Leftover>;
        return *list;
    }

    static size_t releaseLeftovers() {
        std::vector<Leftover> pending;
        pending.swap(leftovers());
        for (const Leftover& l : pending) {
            if (l.handler->isRunning() || libraryEnding) {
                leftovers().push_back(l);
                continue;
            }
            l.runLoop->unregisterTimer(l.handler);
            l.handler->release();
            l.runLoop->release();
        }
        return leftovers().size();
    }

    static void onLibraryEnd() {
        releaseLeftovers();
        libraryEnding = true;
    }

    void unregister(Handler* handler, bool timer) {
        if (libraryEnding)
            return; // left to the host's own end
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
        if (libraryEnding)
            return;
        retired.push_back({handler, timer});
        startReaper();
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

    // Takes off the host what is retired and no longer running.
    void unregisterIdle() {
        std::vector<Retired> pending;
        pending.swap(retired);
        for (const Retired& r : pending) {
            if (r.handler->isRunning())
                retired.push_back(r);
            else
                unregister(r.handler, r.timer);
        }
    }

    void reap() {
        unregisterIdle();
        // Once the loop is gone and nothing is left, the registry goes with the reaper's
        // callback; the reaper, running, cannot leave the host's table now: it waits, silent,
        // among the leftovers for a moment outside its callback.
        if (orphaned && retired.empty() && keepAlive && !libraryEnding) {
            Handler* handler = reaper;
            reaper = nullptr;
            handler->silence();
            runLoop->addRef();
            leftovers().push_back({runLoop, handler});
            keepAlive.reset();
        }
    }

    // The loop is gone: what is retired leaves now where it can, the rest with the reaper.
    void orphan() {
        orphaned = true;
        if (libraryEnding)
            return;
        unregisterIdle();
        if (!reaper || !retired.empty() || reaper->isRunning())
            return;
        Handler* handler = reaper;
        reaper = nullptr;
        handler->silence();
        unregister(handler, true);
        keepAlive.reset(); // may destroy this registry
    }

    Linux::IRunLoop* runLoop;
    std::vector<Retired> retired;
    Handler* reaper = nullptr;
    bool orphaned = false;
    std::shared_ptr<Registry> keepAlive;
};

size_t RunLoopEventLoop::releaseLeftovers() {
    return Registry::releaseLeftovers();
}

RunLoopEventLoop::RunLoopEventLoop(Linux::IRunLoop* loop)
    : registry(std::make_shared<Registry>(loop)) {
    // Registered after the host built its run loop, so it runs before the host's own
    // static destructors tear that down.
    static const bool watching = std::atexit(&Registry::onLibraryEnd) == 0;
    (void)watching;
    Registry::releaseLeftovers();
}

RunLoopEventLoop::~RunLoopEventLoop() {
    for (auto& [id, handler] : timers)
        registry->retire(handler, true);
    for (auto& [id, handler] : watches)
        registry->retire(handler, false);
    if (registry->runLoop) {
        registry->orphan();
        Registry::releaseLeftovers();
    }
}

uint64_t RunLoopEventLoop::addTimer(uint32_t periodMs, Callback onTick) {
    if (!registry->runLoop || libraryEnding)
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
    if (!registry->runLoop || libraryEnding || fd < 0)
        return 0;
    const int own = hostDescriptorFor(fd);
    auto* handler = new Handler(std::move(onReadable), own);
    if (registry->runLoop->registerEventHandler(handler, own >= 0 ? own : fd) != kResultOk) {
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
    registry->retire(handler, false);
}

} // namespace lumigui
