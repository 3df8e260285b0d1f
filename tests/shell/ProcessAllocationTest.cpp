// process() must not touch the heap: every allocation of the process is
// counted while a dense block runs through the loaded plug-in.

#include <gtest/gtest.h>

#include "AllocationCounting.h"
#include "Commands.h"
#include "ParameterChanges.h"
#include "PluginHarness.h"
#include "SysexCodec.h"

namespace lumipane::test {
namespace {

TEST(ProcessAllocation, DenseBlocksAllocateNothing) {
    auto module = loadBundle();
    ASSERT_TRUE(module);
    PluginHarness plugin(*module);
    plugin.send("GUIEditor:openGUI");

    DisplayEngine sender;
    for (int r = 0; r < kPageRows; ++r)
        sender.dotPages[0][r] = 0x1234u + uint32_t(r);
    encodePageMessage(sender);
    const std::vector<uint8_t> text = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 'L',
                                       'U',  'M',  'I',  'P',  'A',  'N',  'E',  ' ',  'S',
                                       'C',  'R',  'O',  'L',  'L',  'S',  0x00, 0xF7};

    for (int block = 0; block < 200; ++block) {
        for (int i = 0; i < 32; ++i)
            plugin.events().addNoteOn(i % 16, 0.1f * float(i % 10), i * 16);
        plugin.events().addSysex(sender.pageMessage, kPageMessageSize, 100);
        plugin.events().addSysex(text, 200);
        plugin.changes().add(channelParameterId(block % 16, kVolumeController), 0.5);
        plugin.changes().add(channelParameterId(block % 16, kProgramChangeController),
                             double(block % 128) / 127.0);
        plugin.changes().add(kBypassParameterId, block % 50 == 0 ? 1.0 : 0.0);
        testsupport::startCountingAllocations();
        plugin.process(512);
        testsupport::stopCountingAllocations();
        if (block % 10 == 0)
            plugin.send("GUIEditor:gbTimer");
    }
    EXPECT_EQ(testsupport::countedAllocations(), 0);

    // The count does see the plug-in's own allocations: creating an instance
    // inside the module is counted.
    Steinberg::PClassInfo info{};
    ASSERT_EQ(module->factory()->getClassInfo(0, &info), Steinberg::kResultOk);
    void* object = nullptr;
    testsupport::startCountingAllocations();
    module->factory()->createInstance(info.cid, Steinberg::FUnknown::iid, &object);
    testsupport::stopCountingAllocations();
    ASSERT_NE(object, nullptr);
    static_cast<Steinberg::FUnknown*>(object)->release();
    EXPECT_GT(testsupport::countedAllocations(), 0);
    // The load reached the engine.
    EXPECT_EQ(plugin.engine().dotPages[0][3], 0x1237u);
}

} // namespace
} // namespace lumipane::test
