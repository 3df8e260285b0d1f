// Blocks that arrive while the UI thread holds the engine: input deferred
// before a terminate and a new initialize never runs after it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EngineLockHolder.h"
#include "ShellFixture.h"
#include "SysexCodec.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The message that writes and shows dot page 1 with every row set to `row`.
Bytes pageOne(uint32_t row) {
    DisplayEngine sender;
    sender.editPage = 0;
    for (int r = 0; r < kPageRows; ++r)
        sender.dotPages[0][r] = row;
    encodePageMessage(sender);
    return Bytes(sender.pageMessage, sender.pageMessage + kPageMessageSize);
}

using DeferredInputTest = ShellTest;

// The rest of the deferred input's rules are a table both editions run
// (tests/lv2/BothEditionsTest.cpp); a new initialize is the VST 3 edition's own.
TEST_F(DeferredInputTest, InputDeferredBeforeATerminateAndNewInitializeNeverRuns) {
    auto plugin = std::make_unique<PluginHarness>(*module);
    plugin->events().addSysex(pageOne(0x0FF0), 0);
    plugin->process(64);
    {
        EngineLockHolder ui(plugin->engine());
        plugin->events().addSysex(pageOne(0xF00F), 0);
        plugin->events().addNoteOn(3, 1.0f, 0);
        plugin->process(64);
    }
    EXPECT_EQ(plugin->component()->setActive(false), kResultOk);
    EXPECT_EQ(plugin->component()->terminate(), kResultOk);
    EXPECT_EQ(plugin->component()->initialize(nullptr), kResultOk);
    EXPECT_EQ(plugin->component()->setActive(true), kResultOk);
    plugin->process(64, false, false);
    // A new initialize starts from a fresh record, so the first page is gone too.
    DisplayEngine& engine = plugin->engine();
    const DisplayEngine fresh;
    EXPECT_EQ(engine.dotPages[0][0], fresh.dotPages[0][0]);
    EXPECT_EQ(engine.partLevels[3], 0.0f);
}

} // namespace
} // namespace lumipane::test
