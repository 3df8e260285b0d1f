// GetPluginFactory against the last release of the factory on another thread:
// a factory whose count has reached zero is never handed out again.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ModuleEntry.h"

using namespace Steinberg;

namespace lumipane::vst {
namespace {

// Lets a test stop one factory inside its destructor, after its count reached
// zero and before the module hears of it.
struct DestructionGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool holdNext = false;
    bool inside = false;
    bool mayFinish = false;
};
DestructionGate gate;
std::atomic<int> factoriesBuilt{0};

class GatedFactory : public PluginFactory {
  public:
    GatedFactory() : PluginFactory(PFactoryInfo("Test", "", "", PFactoryInfo::kUnicode)) {}
    ~GatedFactory() override {
        std::unique_lock lock(gate.mutex);
        if (!gate.holdNext)
            return;
        gate.holdNext = false;
        gate.inside = true;
        gate.changed.notify_all();
        gate.changed.wait(lock, [] { return gate.mayFinish; });
    }
};

} // namespace

PluginFactory* createModuleFactory() {
    ++factoriesBuilt;
    return new GatedFactory;
}

namespace {

TEST(ModuleFactoryRace, FactoryInItsLastReleaseIsReplacedNotRevived) {
    IPluginFactory* dying = GetPluginFactory();
    ASSERT_NE(dying, nullptr);
    {
        std::lock_guard lock(gate.mutex);
        gate.holdNext = true;
        gate.inside = gate.mayFinish = false;
    }
    std::thread host([dying] { dying->release(); });
    {
        std::unique_lock lock(gate.mutex);
        gate.changed.wait(lock, [] { return gate.inside; });
    }
    const int builtBefore = factoriesBuilt.load();
    IPluginFactory* fresh = GetPluginFactory();
    const bool revived = fresh == dying;
    {
        std::lock_guard lock(gate.mutex);
        gate.mayFinish = true;
    }
    gate.changed.notify_all();
    host.join();
    ASSERT_FALSE(revived) << "handed out a factory that is being destroyed";
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(factoriesBuilt.load(), builtBefore + 1);
    // The old factory's end must not make the module forget the new one.
    IPluginFactory* again = GetPluginFactory();
    EXPECT_EQ(again, fresh);
    EXPECT_EQ(fresh->countClasses(), 0);
    again->release();
    fresh->release();
}

TEST(ModuleFactoryRace, TwoThreadsGettingAndReleasingNeverShareADeadFactory) {
    constexpr int kRounds = 20000;
    auto churn = [] {
        for (int i = 0; i < kRounds; ++i) {
            IPluginFactory* factory = GetPluginFactory();
            if (!factory)
                continue;
            PFactoryInfo info;
            factory->getFactoryInfo(&info);
            factory->release();
        }
    };
    std::thread other(churn);
    churn();
    other.join();
    IPluginFactory* factory = GetPluginFactory();
    ASSERT_NE(factory, nullptr);
    PFactoryInfo info;
    EXPECT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Test");
    factory->release();
}

} // namespace
} // namespace lumipane::vst
