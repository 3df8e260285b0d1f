// The processor's store of deferred block input, on its own: what a block
// keeps, how bypass is settled while recording, and what happens when the
// store runs full while the UI thread holds the engine for many blocks.

#include <gtest/gtest.h>

#include <vector>

#include "PendingBlocks.h"
#include "hosting/EventList.h"
#include "hosting/ParameterChanges.h"
#include "hosting/ProcessBuffers.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane {
namespace {

class PendingBlocksTest : public ::testing::Test {
  protected:
    bool record(int samples, bool withEvents = true, bool withChanges = true) {
        ProcessData& data = buffers.prepare(samples, withEvents ? events.get() : nullptr,
                                            withChanges ? changes.get() : nullptr);
        const bool changed = store->record(data, bypass);
        events->clear();
        changes->clear();
        return changed;
    }

    std::unique_ptr<PendingBlocks> store = std::make_unique<PendingBlocks>();
    IPtr<vsthost::EventList> events = owned(new vsthost::EventList(8192, 256 * 1024));
    IPtr<vsthost::ParameterChanges> changes = owned(new vsthost::ParameterChanges);
    vsthost::ProcessBuffers buffers{{}, {2}, 4096};
    bool bypass = false;
};

TEST_F(PendingBlocksTest, KeepsEventsAndChangesInListOrderWithTheSysexBytes) {
    const std::vector<uint8_t> sysex = {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0x41, 0xF7};
    events->addNoteOn(3, 0.5f, 10);
    events->addSysex(sysex, 20);
    changes->add(channelParameterId(2, kVolumeController), 0.25, 5);
    changes->add(channelParameterId(2, kVolumeController), 0.75, 50); // last point counts
    record(256);
    // The host reuses its list's memory for the next block; the store's copy stays.
    const std::vector<uint8_t> other(sysex.size(), 0x55);
    events->addSysex(other, 0);
    ASSERT_EQ(store->blockCount(), 1);
    const BlockInput block = store->block(0);
    EXPECT_EQ(block.sampleCount, 256);
    ASSERT_EQ(block.changeCount, 1);
    EXPECT_EQ(block.changes[0].value, 0.75);
    ASSERT_EQ(block.eventCount, 2);
    EXPECT_EQ(block.events[0].type, EngineEventType::NoteOn);
    EXPECT_EQ(block.events[0].channel, 3);
    EXPECT_EQ(block.events[1].type, EngineEventType::Sysex);
    EXPECT_EQ(block.events[1].sampleOffset, 20);
    EXPECT_EQ(
        std::vector<uint8_t>(block.events[1].bytes, block.events[1].bytes + block.events[1].size),
        sysex);

    // Absent lists stay absent, so the engine can tell them from empty ones.
    events->clear();
    record(64, false, false);
    EXPECT_EQ(store->block(1).events, nullptr);
    EXPECT_EQ(store->block(1).changes, nullptr);
}

struct BypassCase {
    const char* name;
    std::vector<double> points; // bypass, then a volume change, in list order
    bool bypassAfter;
    bool changed;
    int keptChanges;
};

TEST_F(PendingBlocksTest, SettlesBypassWhileRecording) {
    const BypassCase cases[] = {
        {"on stops the list", {1.0}, true, true, 0},
        {"off goes on", {0.0}, false, false, 1},
        {"not exactly one is off", {0.999}, false, false, 1},
    };
    for (const BypassCase& c : cases) {
        SCOPED_TRACE(c.name);
        bypass = false;
        store->clear();
        changes->add(kBypassParameterId, c.points[0]);
        changes->add(channelParameterId(0, kVolumeController), 0.5);
        EXPECT_EQ(record(64), c.changed);
        EXPECT_EQ(bypass, c.bypassAfter);
        EXPECT_EQ(store->block(0).changeCount, c.keptChanges);
    }
    // Switching off again is a change too.
    bypass = true;
    changes->add(kBypassParameterId, 0.0);
    EXPECT_TRUE(record(64));
    EXPECT_FALSE(bypass);
}

TEST_F(PendingBlocksTest, FullStoreKeepsTimeAndDropsWhatDoesNotFit) {
    for (int i = 0; i < PendingBlocks::kMaxBlocks; ++i)
        record(100);
    events->addNoteOn(1, 1.0f, 0);
    changes->add(kBypassParameterId, 1.0);
    EXPECT_TRUE(record(28)); // no slot left: samples go to the last block, bypass still follows
    EXPECT_TRUE(bypass);
    ASSERT_EQ(store->blockCount(), PendingBlocks::kMaxBlocks);
    EXPECT_EQ(store->block(PendingBlocks::kMaxBlocks - 1).sampleCount, 128);
    EXPECT_EQ(store->block(PendingBlocks::kMaxBlocks - 1).eventCount, 0);

    store->clear();
    for (int i = 0; i < PendingBlocks::kMaxEvents + 10; ++i)
        events->addNoteOn(i % 16, 0.1f, 0);
    const std::vector<uint8_t> big(60 * 1024, 0x00);
    record(64);
    EXPECT_EQ(store->block(0).eventCount, PendingBlocks::kMaxEvents);
    events->addSysex(big, 0);
    events->addSysex(big, 0); // the pool holds only one of them
    record(64);
    EXPECT_EQ(store->block(1).eventCount, 0); // event table already full
    store->clear();
    events->addSysex(big, 0);
    events->addSysex(big, 0);
    record(64);
    EXPECT_EQ(store->block(0).eventCount, 1);
}

} // namespace
} // namespace lumipane
