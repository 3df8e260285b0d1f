// The toolkit's loop on a host's run loop, hosted by a run loop shaped like the VST 3
// SDK's reference host: it walks its own tables of handlers while it calls them, so a
// handler unregistered from inside its own callback pulls the table out from under it.

#include "RunLoopEventLoop.h"
#include "HostRunLoop.h"
#include "linux/DialogProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <unistd.h>

namespace lumigui {
namespace {

using namespace Steinberg;

class WalkingRunLoop : public Linux::IRunLoop {
  public:
    WalkingRunLoop() = default;
    // Lets go of what is still registered, as a host does when its window goes.
    ~WalkingRunLoop() {
        for (auto& [fd, handler] : events)
            handler->release();
        for (auto& [id, handler] : timers)
            handler->release();
    }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler,
                                            Linux::FileDescriptor fd) override {
        if (!handler || events.count(fd)) {
            ++violations; // one handler per descriptor, as the host's table is keyed
            return kInvalidArgument;
        }
        handler->addRef();
        events[fd] = handler;
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
        for (auto it = events.begin(); it != events.end(); ++it)
            if (it->second == handler) {
                if (handler == calling)
                    ++violations;
                events.erase(it);
                handler->release();
                return kResultOk;
            }
        return kInvalidArgument;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler,
                                     Linux::TimerInterval ms) override {
        if (!handler || ms == 0)
            return kInvalidArgument;
        handler->addRef();
        timers[nextTimer++] = handler;
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->second == handler) {
                if (handler == calling)
                    ++violations;
                timers.erase(it);
                handler->release();
                return kResultOk;
            }
        return kInvalidArgument;
    }

    // Calls the handler of every readable descriptor, walking the table as it goes.
    void dispatchEvents() {
        for (auto& [fd, handler] : events) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP))) {
                calling = handler;
                handler->onFDIsSet(fd);
                calling = nullptr;
            }
        }
    }
    // Fires every timer once, walking the table as it goes.
    void fireTimers() {
        for (auto& [id, handler] : timers) {
            calling = handler;
            handler->onTimer();
            calling = nullptr;
        }
    }
    void turn() {
        dispatchEvents();
        fireTimers();
    }

    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override { return --references; }

    std::map<int, Linux::IEventHandler*> events;
    std::map<int, Linux::ITimerHandler*> timers;
    int nextTimer = 1;
    const void* calling = nullptr;
    int violations = 0;
    std::atomic<uint32> references{1};
};

struct Pipe {
    Pipe() {
        int fds[2];
        if (pipe(fds) == 0) {
            readEnd = fds[0];
            writeEnd = fds[1];
        }
    }
    ~Pipe() { closeBoth(); }
    void closeBoth() {
        if (readEnd >= 0)
            close(readEnd);
        if (writeEnd >= 0)
            close(writeEnd);
        readEnd = writeEnd = -1;
    }
    void poke() const { (void)!write(writeEnd, "x", 1); }
    void drain() const {
        char buffer[64];
        const int flags = fcntl(readEnd, F_GETFL);
        fcntl(readEnd, F_SETFL, flags | O_NONBLOCK);
        while (read(readEnd, buffer, sizeof buffer) > 0) {
        }
    }
    int readEnd = -1;
    int writeEnd = -1;
};

// The host's table holds the handlers that are not (or no longer) silent.
size_t liveHandlers(const std::map<int, Linux::IEventHandler*>& table) {
    return table.size();
}

TEST(RunLoopEventLoop, AWatchRemovedInItsOwnCallbackIsNeverCalledAgainAndLeavesOnTheNextTick) {
    WalkingRunLoop host;
    auto loop = std::make_shared<RunLoopEventLoop>(&host);
    Pipe pipe;
    int calls = 0;
    uint64_t id = 0;
    id = loop->addReadWatch(pipe.readEnd, [&] {
        ++calls;
        loop->removeReadWatch(id);
    });
    ASSERT_NE(id, 0u);
    pipe.poke();
    host.dispatchEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(host.violations, 0);
    // Still readable: the host may call it again before the tick; nothing happens.
    host.dispatchEvents();
    EXPECT_EQ(calls, 1);
    host.fireTimers();
    EXPECT_EQ(host.violations, 0);
    EXPECT_EQ(liveHandlers(host.events), 0u);
    host.turn();
    EXPECT_EQ(calls, 1);
    loop.reset();
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(host.references, 1u);
}

TEST(RunLoopEventLoop, ATimerRemovedInItsOwnCallbackStopsAtOnceAndLeavesOnTheNextTick) {
    WalkingRunLoop host;
    auto loop = std::make_shared<RunLoopEventLoop>(&host);
    int ticks = 0;
    int other = 0;
    uint64_t id = 0;
    id = loop->addTimer(5, [&] {
        ++ticks;
        loop->removeTimer(id);
    });
    loop->addTimer(5, [&] { ++other; });
    for (int i = 0; i < 4; ++i)
        host.fireTimers();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(other, 4);
    EXPECT_EQ(host.violations, 0);
    EXPECT_EQ(host.timers.size(), 2u) << "the other timer and the one that retires handlers";
    loop.reset();
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(host.violations, 0);
}

TEST(RunLoopEventLoop, ADescriptorClosedAndReusedInsideTheCallbackGetsItsNewWatch) {
    // A dialog's pipe ends, the next dialog's pipe gets the same number at once.
    WalkingRunLoop host;
    auto loop = std::make_shared<RunLoopEventLoop>(&host);
    auto first = std::make_unique<Pipe>();
    std::unique_ptr<Pipe> second;
    const int number = first->readEnd;
    int firstCalls = 0;
    int secondCalls = 0;
    uint64_t id = 0;
    id = loop->addReadWatch(first->readEnd, [&] {
        ++firstCalls;
        loop->removeReadWatch(id);
        first->closeBoth();
        second = std::make_unique<Pipe>();
        loop->addReadWatch(second->readEnd, [&] {
            ++secondCalls;
            second->drain();
        });
    });
    first->poke();
    host.dispatchEvents();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->readEnd, number) << "the descriptor number was reused";
    EXPECT_EQ(host.violations, 0);
    host.turn();
    EXPECT_EQ(secondCalls, 0);
    second->poke();
    host.turn();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(liveHandlers(host.events), 1u);
    loop.reset();
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(host.violations, 0);
}

TEST(RunLoopEventLoop, TheLoopDroppedInsideAWatchCallbackLeavesTheHostCleanly) {
    // The editor closed while a dialog ran; the dialog's end drops the last reference.
    WalkingRunLoop host;
    auto loop = std::make_shared<RunLoopEventLoop>(&host);
    Pipe pipe;
    int calls = 0;
    int ticks = 0;
    loop->addTimer(5, [&] { ++ticks; });
    std::shared_ptr<RunLoopEventLoop> held = loop;
    loop->addReadWatch(pipe.readEnd, [&] {
        ++calls;
        held.reset();
    });
    loop.reset();
    pipe.poke();
    host.dispatchEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(host.violations, 0);
    for (int i = 0; i < 3; ++i)
        host.turn();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ticks, 0) << "silenced with the loop";
    EXPECT_TRUE(host.events.empty()) << "no descriptor left watched";
    EXPECT_EQ(host.violations, 0);
    // The timer that took the watch off was running when it finished: it waits, silent,
    // until the library is unloaded (or another loop comes and goes), which takes it off.
    // A host that went on calling it after the unload would call into unmapped code.
    EXPECT_EQ(RunLoopEventLoop::releaseLeftovers(), 0u);
    EXPECT_TRUE(host.timers.empty()) << "nothing left registered";
    EXPECT_EQ(host.violations, 0);
    EXPECT_EQ(host.references, 1u) << "the host's run loop is let go";
}

TEST(RunLoopEventLoop, AWatchWhoseDescriptorHangsUpLeavesAGLibStyleHostWithoutAStrayRemoval) {
    // A dialog program's answer: read to the end in the watch's callback, which then
    // removes the watch and closes the pipe. Hosts built on GLib drop a watch whose
    // descriptor hung up, and log a critical when it is removed afterwards.
    auto* host = new lumipane::vsthost::HostRunLoop;
    host->dropWatchesOnHangUp(true);
    auto loop = std::make_shared<RunLoopEventLoop>(host);
    Pipe pipe;
    fcntl(pipe.readEnd, F_SETFL, fcntl(pipe.readEnd, F_GETFL) | O_NONBLOCK);
    bool ended = false;
    uint64_t id = 0;
    id = loop->addReadWatch(pipe.readEnd, [&] {
        char buffer[64];
        while (read(pipe.readEnd, buffer, sizeof buffer) > 0) {
        }
        ended = true;
        loop->removeReadWatch(id);
        close(pipe.readEnd);
        pipe.readEnd = -1;
    });
    ASSERT_NE(id, 0u);
    pipe.poke();
    close(pipe.writeEnd);
    pipe.writeEnd = -1;
    EXPECT_TRUE(host->runUntil([&] { return ended; }, 3000));
    host->runFor(50);
    loop.reset();
    RunLoopEventLoop::releaseLeftovers();
    EXPECT_EQ(host->strayUnregistrations(), 0u);
    EXPECT_EQ(host->handlerCount(), 0u);
    EXPECT_EQ(host->timerCount(), 0u);
    host->release();
}

TEST(RunLoopEventLoop, DialogProgramsAnswersLeaveAGLibStyleHostWithoutAStrayRemoval) {
    // The file dialogs' programs, one after another, as at an export and an import.
    auto* host = new lumipane::vsthost::HostRunLoop;
    host->dropWatchesOnHangUp(true);
    auto loop = std::make_shared<RunLoopEventLoop>(host);
    for (const char* answer : {"/tmp/exported.mid", "/tmp/imported.mid"}) {
        DialogProcess dialog;
        std::string got;
        bool done = false;
        ASSERT_TRUE(dialog.start({"/bin/sh", "-c", std::string("echo ") + answer}, loop,
                                 [&](int code, const std::string& output) {
                                     done = code == 0;
                                     got = output;
                                 }));
        EXPECT_TRUE(host->runUntil([&] { return done; }, 5000));
        EXPECT_EQ(got, std::string(answer) + "\n");
        host->runFor(30);
    }
    loop.reset();
    RunLoopEventLoop::releaseLeftovers();
    EXPECT_EQ(host->strayUnregistrations(), 0u);
    EXPECT_EQ(host->handlerCount(), 0u);
    EXPECT_EQ(host->timerCount(), 0u);
    host->release();
}

// A host whose run loop is a static object of its own, torn down at exit before the
// application object that still holds the editor: any call after that is a crash.
class ExitingHost : public WalkingRunLoop {
  public:
    void tearDown() { gone = true; }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* h,
                                            Linux::FileDescriptor fd) override {
        check();
        return WalkingRunLoop::registerEventHandler(h, fd);
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* h) override {
        check();
        return WalkingRunLoop::unregisterEventHandler(h);
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* h, Linux::TimerInterval ms) override {
        check();
        return WalkingRunLoop::registerTimer(h, ms);
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* h) override {
        check();
        return WalkingRunLoop::unregisterTimer(h);
    }

  private:
    void check() const {
        if (gone)
            std::abort();
    }
    bool gone = false;
};

ExitingHost* exitingHost = nullptr;
std::shared_ptr<RunLoopEventLoop>* editorLoop = nullptr;

// An X server that goes away: Xlib ends the process from inside the watch's callback.
void exitFromInsideAWatch() {
    exitingHost = new ExitingHost;
    std::atexit([] { editorLoop->reset(); });     // the host's application, closing the editor
    std::atexit([] { exitingHost->tearDown(); }); // the host's run loop, built before the editor
    editorLoop =
        new std::shared_ptr<RunLoopEventLoop>(std::make_shared<RunLoopEventLoop>(exitingHost));
    auto* pipe = new Pipe;
    (*editorLoop)->addTimer(16, [] {});
    (*editorLoop)->addReadWatch(pipe->readEnd, [] { std::exit(3); });
    pipe->poke();
    exitingHost->dispatchEvents();
}

TEST(RunLoopEventLoopDeathTest, AnExitFromInsideACallbackNeverCallsTheTornDownHost) {
    // A process of its own, in which this is the first loop.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitFromInsideAWatch(), ::testing::ExitedWithCode(3), "");
}

TEST(RunLoopEventLoop, RemovalOutsideAnyCallbackIsImmediate) {
    WalkingRunLoop host;
    {
        RunLoopEventLoop loop(&host);
        Pipe pipe;
        const uint64_t watch = loop.addReadWatch(pipe.readEnd, [] {});
        const uint64_t timer = loop.addTimer(5, [] {});
        EXPECT_EQ(host.events.size(), 1u);
        EXPECT_EQ(host.timers.size(), 1u);
        loop.removeReadWatch(watch);
        loop.removeTimer(timer);
        EXPECT_TRUE(host.events.empty());
        EXPECT_TRUE(host.timers.empty());
        EXPECT_EQ(host.references, 2u);
    }
    EXPECT_EQ(host.references, 1u);
}

} // namespace
} // namespace lumigui
