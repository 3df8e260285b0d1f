// The Windows dialog behind CNewFileSelector on a loop held without ownership (as the
// editor base's off-screen view holds its driver's loop): it is shown from one tick
// only, and the tick is gone once the selector has ended. Headless, where the shell's
// dialog cannot open and the selector ends with no file.
#include <gtest/gtest.h>

#include "EventLoop.h"
#include "FileSelector.h"

#include <memory>

namespace lumigui {
namespace {

class EndCounter : public CBaseObject {
  public:
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override {
        if (message != CNewFileSelector::kSelectEndMessage)
            return kMessageUnknown;
        ++ends;
        files += static_cast<CNewFileSelector*>(sender)->getNumSelectedFiles();
        return kMessageNotified;
    }
    int ends = 0;
    uint32_t files = 0;
};

TEST(Win32SelectorOnALoop, TheDialogsTickRunsOnceAndLeavesNoTimerBehind) {
    ManualEventLoop manual;
    setDefaultEventLoop(EventLoopPtr(std::shared_ptr<void>{}, &manual));
    EndCounter counter;
    CNewFileSelector* selector = CNewFileSelector::create(nullptr, CNewFileSelector::kSelectFile);
    selector->setTitle("Import SysEx Message File");
    ASSERT_TRUE(selector->run(&counter));
    selector->forget();
    EXPECT_EQ(counter.ends, 0); // the answer comes from the loop, never from run()
    manual.advance(1);
    EXPECT_EQ(counter.ends, 1);
    EXPECT_EQ(counter.files, 0u);
    EXPECT_EQ(manual.timerCount(), 0u);
    manual.advance(50);
    EXPECT_EQ(counter.ends, 1);
    setDefaultEventLoop(nullptr);
}

TEST(Win32SelectorOnALoop, ASelectorGoneBeforeItsTickTakesTheTickWithIt) {
    ManualEventLoop manual;
    setDefaultEventLoop(EventLoopPtr(std::shared_ptr<void>{}, &manual));
    {
        EndCounter counter;
        CNewFileSelector* selector =
            CNewFileSelector::create(nullptr, CNewFileSelector::kSelectSaveFile);
        ASSERT_TRUE(selector->run(&counter));
        EXPECT_EQ(manual.timerCount(), 1u);
        // The host ends the selector's life (its reference and the run's) by finishing it.
        selector->finish({});
        selector->forget();
        EXPECT_EQ(counter.ends, 1);
    }
    EXPECT_EQ(manual.timerCount(), 0u);
    manual.advance(10);
    setDefaultEventLoop(nullptr);
}

} // namespace
} // namespace lumigui
