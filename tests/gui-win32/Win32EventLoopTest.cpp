// The toolkit's timers on Windows fire through the thread's message loop.
#include <gtest/gtest.h>

#include <windows.h>

#include "Win32EventLoop.h"

#include <memory>

namespace lumigui {
namespace {

// Runs this thread's message loop for `ms`.
void pump(DWORD ms) {
    // DWORD subtraction is modular, so the elapsed time stays right even if GetTickCount wraps
    // during the wait.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        // Sleeps for up to 10 ms or until input is queued, so the loop doesn't spin; the timeout
        // lets the elapsed check run even when no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

TEST(Win32EventLoop, TimersFireFromTheMessageLoopUntilRemoved) {
    Win32EventLoop loop;
    int ticksA = 0;
    int ticksB = 0;
    // Both timers have a 20 ms period; the asserts treat an id of 0 as a failed add, and the two
    // ids must differ so one can be removed alone.
    const uint64_t a = loop.addTimer(20, [&] { ++ticksA; });
    const uint64_t b = loop.addTimer(20, [&] { ++ticksB; });
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    // Nothing fires without the message loop.
    Sleep(60);
    EXPECT_EQ(ticksA, 0);
    // 300 ms could hold about fifteen 20 ms ticks; asking for only two leaves room for coarse
    // timer resolution.
    pump(300);
    EXPECT_GE(ticksA, 2);
    EXPECT_GE(ticksB, 2);
    loop.removeTimer(a);
    const int stoppedAt = ticksA;
    pump(150);
    EXPECT_EQ(ticksA, stoppedAt);
    EXPECT_GT(ticksB, 2);
    EXPECT_EQ(loop.timerCount(), 1u);
}

TEST(Win32EventLoop, ATimerCanRemoveItselfAndTheLoopsEndStopsTheRest) {
    int ticks = 0;
    int orphanTicks = 0;
    {
        Win32EventLoop loop;
        uint64_t self = 0;
        // The callback reads `self` by reference only when it fires inside pump, which is after
        // the assignment has stored the id.
        self = loop.addTimer(10, [&] {
            ++ticks;
            loop.removeTimer(self);
        });
        loop.addTimer(10, [&] { ++orphanTicks; });
        pump(150);
        // Exactly one tick shows that removing a timer from inside its own callback takes effect
        // before the next period.
        EXPECT_EQ(ticks, 1);
    }
    // The loop was destroyed at the end of the block with the second timer still registered;
    // pumping afterwards must not run its callback.
    const int before = orphanTicks;
    pump(100);
    EXPECT_EQ(orphanTicks, before);
}

TEST(Win32EventLoop, DescriptorWatchesAreRefused) {
    Win32EventLoop loop;
    // A read watch on descriptor 0 is refused by returning 0, the same value the timer tests treat
    // as failure.
    EXPECT_EQ(loop.addReadWatch(0, [] {}), 0u);
}

} // namespace
} // namespace lumigui
