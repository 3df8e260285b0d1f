// The processor's store of deferred block input, on its own: what a block
// keeps, how bypass is settled while recording, and what happens when the
// store runs full while the UI thread holds the engine for many blocks.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "ParameterChanges.h"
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

TEST_F(PendingBlocksTest, BlocksBeyondTheTableJoinTheLastOneInOrder) {
    for (int i = 0; i < PendingBlocks::kMaxBlocks - 1; ++i)
        record(100, false, false);
    events->addNoteOn(1, 0.5f, 10);
    record(100);
    const std::vector<uint8_t> sysex = {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0x41, 0xF7};

    // No slot left: this 28-sample block follows the last block's 100 samples.
    changes->add(channelParameterId(2, kVolumeController), 64.0 / 127.0);
    changes->add(kBypassParameterId, 1.0);
    events->addNoteOn(3, 0.25f, 5);
    events->addNoteOn(4, 0.25f, 500); // past its block's end: held to it
    events->addSysex(sysex, 7);
    EXPECT_TRUE(record(28)); // bypass still follows the host
    EXPECT_TRUE(bypass);
    // And one more, with only a change.
    changes->add(channelParameterId(5, kProgramChangeController), 1.0);
    record(32, false, true);

    ASSERT_EQ(store->blockCount(), PendingBlocks::kMaxBlocks);
    const BlockInput last = store->block(PendingBlocks::kMaxBlocks - 1);
    EXPECT_EQ(last.sampleCount, 160);
    EXPECT_EQ(last.changeCount, 0); // the last block's own list was empty
    struct Expected {
        EngineEventType type;
        int32_t offset;
        int32_t channel;
    };
    const Expected expected[] = {
        {EngineEventType::NoteOn, 10, 1},  {EngineEventType::Change, 100, 0},
        {EngineEventType::NoteOn, 105, 3}, {EngineEventType::NoteOn, 128, 4},
        {EngineEventType::Sysex, 107, 0},  {EngineEventType::Change, 128, 0},
    };
    ASSERT_EQ(last.eventCount, int32_t(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(last.events[i].type, expected[i].type);
        EXPECT_EQ(last.events[i].sampleOffset, expected[i].offset);
        if (expected[i].type == EngineEventType::NoteOn) {
            EXPECT_EQ(last.events[i].channel, expected[i].channel);
        }
    }
    EXPECT_EQ(
        std::vector<uint8_t>(last.events[4].bytes, last.events[4].bytes + last.events[4].size),
        sysex);

    // Run, the joined block gives what its parts give.
    DisplayEngine engine;
    bool engineBypass = false;
    runBlock(engine, last, engineBypass);
    EXPECT_EQ(engine.channels[2].volume, 64);
    EXPECT_EQ(std::string(engine.instrumentLine, 16), "128 Gun Shot    ");
    EXPECT_GT(engine.partLevels[3], 0.24f);
}

TEST_F(PendingBlocksTest, FullPoolsDropOnlyWhatDoesNotFit) {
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
