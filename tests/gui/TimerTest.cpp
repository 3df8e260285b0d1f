// The timer fires through the event loop only, at its period, and can be changed or
// stopped at any time, also from inside its own tick.

#include "Timer.h"

#include <gtest/gtest.h>

namespace lumigui {
namespace {

// Counts timer messages, storing the loop's current time for each tick, or 0 when no clock is set.
class TickCounter : public CBaseObject {
  public:
    CMessageResult notify(CBaseObject*, IdStringPtr message) override {
        if (message != CVSTGUITimer::kMsgTimer)
            return kMessageUnknown;
        ticks.push_back(clock ? clock->now() : 0);
        return kMessageNotified;
    }
    std::vector<uint64_t> ticks;
    const ManualEventLoop* clock = nullptr;
};

TEST(Timer, FiresAtItsPeriodAndFollowsAChangedPeriod) {
    auto loop = std::make_shared<ManualEventLoop>();
    TickCounter counter;
    counter.clock = loop.get();
    auto* timer = new CVSTGUITimer(&counter, 100);
    timer->setEventLoop(loop);
    // 33 replaces the period of 100 before the start. In 100 time units ticks then land at 33, 66
    // and 99.
    EXPECT_TRUE(timer->setFireTime(33)) << "the period may change before the start";
    ASSERT_TRUE(timer->start());
    loop->advance(100);
    EXPECT_EQ(counter.ticks, (std::vector<uint64_t>{33, 66, 99}));
    timer->setFireTime(10);
    counter.ticks.clear();
    // After the change to 10, 35 units leave room for exactly three ticks.
    loop->advance(35);
    EXPECT_EQ(counter.ticks.size(), 3u) << "a running timer goes on at the new period";
    timer->stop();
    loop->advance(100);
    EXPECT_EQ(counter.ticks.size(), 3u);
    timer->forget();
    // Releasing the timer must also unregister it from the loop.
    EXPECT_EQ(loop->timerCount(), 0u);
}

TEST(Timer, WithoutAnyLoopItDoesNotStart) {
    TickCounter counter;
    auto* timer = new CVSTGUITimer(&counter, 100);
    // With no event loop set, start() fails and the timer stays stopped.
    EXPECT_FALSE(timer->start());
    EXPECT_FALSE(timer->isRunning());
    timer->forget();
}

TEST(Timer, MayBeStoppedAndReleasedInsideItsOwnTick) {
    auto loop = std::make_shared<ManualEventLoop>();
    int ticks = 0;
    CVSTGUITimer* timer = nullptr;
    // The callback stops and releases its own timer on the first tick. Over 100 units at period 10
    // only that one tick may run.
    timer = new CVSTGUITimer(
        [&](CVSTGUITimer* t) {
            ++ticks;
            t->stop();
            t->forget();
            timer = nullptr;
        },
        10);
    timer->setEventLoop(loop);
    ASSERT_TRUE(timer->start());
    loop->advance(100);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(timer, nullptr);
    EXPECT_EQ(loop->timerCount(), 0u);
}

} // namespace
} // namespace lumigui
