// run must not touch the heap: every allocation of the process is counted
// while dense blocks run through the loaded LV2 module, straight and deferred.

#include <gtest/gtest.h>

#include "AllocationCounting.h"
#include "EngineLockHolder.h"
#include "Lv2Host.h"
#include "SysexCodec.h"

namespace lumipane::test {
namespace {

TEST(Lv2Allocation, DenseBlocksAllocateNothingStraightOrDeferred) {
    Lv2World world;
    Lv2Plugin plugin(world);
    // The page message is built once, before any counting, with row r of page 1 at 0x1234 + r. Its
    // last delivery can then be checked through row 3 (0x1237).
    DisplayEngine sender;
    for (int r = 0; r < kPageRows; ++r)
        sender.dotPages[0][r] = 0x1234u + uint32_t(r);
    encodePageMessage(sender);
    const std::vector<uint8_t> page(sender.pageMessage, sender.pageMessage + kPageMessageSize);
    const std::vector<uint8_t> text = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 'L',
                                       'V',  '2',  ' ',  'S',  'C',  'R',  'O',  'L',  'L',
                                       'S',  'A',  'C',  'R',  'O',  'S',  'S',  0x00, 0xF7};
    // Queues the same dense block each time: 32 note-ons across all 16 channels, one every 16
    // frames, then a page, a text, CC 7, CC 11 and a program change on channel block % 16. Only
    // run is counted, never the queueing.
    auto fill = [&](int block) {
        for (int i = 0; i < 32; ++i)
            plugin.addMidi(i * 16, {uint8_t(0x90 | (i % 16)), 60, uint8_t(1 + i * 3)});
        plugin.addMidi(100, page);
        plugin.addMidi(200, text);
        plugin.addMidi(300, {uint8_t(0xB0 | (block % 16)), 7, 64});
        plugin.addMidi(301, {uint8_t(0xB0 | (block % 16)), 11, 90});
        plugin.addMidi(302, {uint8_t(0xC0 | (block % 16)), uint8_t(block % 128)});
    };
    for (int block = 0; block < 200; ++block) {
        fill(block);
        testsupport::startCountingAllocations();
        plugin.run(512);
        testsupport::stopCountingAllocations();
    }
    EXPECT_EQ(testsupport::countedAllocations(), 0);
    {
        // Under the lock all 100 blocks are deferred, so the deferral path is counted too. The
        // block after this scope runs them.
        EngineLockHolder ui(plugin.engine());
        for (int block = 0; block < 100; ++block) {
            fill(block);
            testsupport::startCountingAllocations();
            plugin.run(512);
            testsupport::stopCountingAllocations();
        }
    }
    fill(0);
    testsupport::startCountingAllocations();
    plugin.run(512);
    testsupport::stopCountingAllocations();
    EXPECT_EQ(testsupport::countedAllocations(), 0);
    EXPECT_EQ(plugin.engine().dotPages[0][3], 0x1237u);

    // The count does see the module's own allocations: instantiating is counted.
    testsupport::startCountingAllocations();
    LilvInstance* other = lilv_plugin_instantiate(world.plugin(), 44100.0, world.features());
    testsupport::stopCountingAllocations();
    ASSERT_NE(other, nullptr);
    lilv_instance_free(other);
    // Without this check, a counter that saw nothing would pass every check above.
    EXPECT_GT(testsupport::countedAllocations(), 0);
}

} // namespace
} // namespace lumipane::test
