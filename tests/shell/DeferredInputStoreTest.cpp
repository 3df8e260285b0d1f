// The deferred-input store both editions share, on its own: what a block
// keeps, what happens when the store runs full while the UI thread holds the
// engine for many blocks; and how the VST 3 shell reads a block's lists for
// it (every parameter point at its offset, bypass settled and never stored).

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "DeferredInput.h"
#include "HostInput.h"
#include "ParameterChanges.h"
#include "hosting/EventList.h"
#include "hosting/ParameterChanges.h"
#include "hosting/ProcessBuffers.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane {
namespace {

using Bytes = std::vector<uint8_t>;

// A fixed sysex message. The first test copies it and then overwrites the copy to check that the
// store kept its own.
const Bytes kYamahaText = {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0x41, 0xF7};

// These helpers fill in only the fields each event kind uses; the empty braces zero everything
// else.
EngineEvent noteOn(int32_t channel, float velocity, int32_t offset) {
    EngineEvent e{};
    e.type = EngineEventType::NoteOn;
    e.channel = channel;
    e.velocity = velocity;
    e.sampleOffset = offset;
    return e;
}

// The event points at the caller's bytes, so the store has to copy them to keep them.
EngineEvent sysex(const Bytes& bytes, int32_t offset) {
    EngineEvent e{};
    e.type = EngineEventType::Sysex;
    e.bytes = bytes.data();
    e.size = int32_t(bytes.size());
    e.sampleOffset = offset;
    return e;
}

// The event holds a pointer to the caller's ParameterChange, not a copy.
EngineEvent change(const ParameterChange& c, int32_t offset) {
    EngineEvent e{};
    e.type = EngineEventType::Change;
    e.change = &c;
    e.sampleOffset = offset;
    return e;
}

class DeferredInputStoreTest : public ::testing::Test {
  protected:
    // Every test starts with a new, empty store.
    std::unique_ptr<DeferredInput> store = std::make_unique<DeferredInput>();
};

// After the events are added, the test overwrites the sysex buffer with 0x55 and sets the change
// to 0. The block must still show the original bytes and 0.75, with the events in the order they
// were added.
TEST_F(DeferredInputStoreTest, KeepsEventsAndChangesInOrderWithCopiesOfWhatTheHostReuses) {
    Bytes text = kYamahaText;
    ParameterChange volume{channelParameterId(2, kVolumeController), 0.75};
    store->beginBlock(256);
    store->add(noteOn(3, 0.5f, 10));
    store->add(change(volume, 15));
    store->add(sysex(text, 20));
    // The host reuses its buffers for the next block; the store's copies stay.
    std::fill(text.begin(), text.end(), 0x55);
    volume.value = 0.0;
    ASSERT_EQ(store->blockCount(), 1);
    const BlockInput block = store->block(0);
    EXPECT_EQ(block.sampleCount, 256);
    ASSERT_EQ(block.eventCount, 3);
    EXPECT_EQ(block.events[0].type, EngineEventType::NoteOn);
    EXPECT_EQ(block.events[0].channel, 3);
    EXPECT_EQ(block.events[1].type, EngineEventType::Change);
    EXPECT_EQ(block.events[1].sampleOffset, 15);
    EXPECT_EQ(block.events[1].change->value, 0.75);
    EXPECT_EQ(block.events[2].type, EngineEventType::Sysex);
    EXPECT_EQ(block.events[2].sampleOffset, 20);
    EXPECT_EQ(Bytes(block.events[2].bytes, block.events[2].bytes + block.events[2].size),
              kYamahaText);
}

// This fills the block table: kMaxBlocks - 1 empty blocks, then one with a note at offset 10.
TEST_F(DeferredInputStoreTest, BlocksBeyondTheTableJoinTheLastOneInOrder) {
    for (int i = 0; i < DeferredInput::kMaxBlocks - 1; ++i)
        store->beginBlock(100);
    store->beginBlock(100);
    store->add(noteOn(1, 0.5f, 10));

    // No slot left: this 28-sample block follows the last block's 100 samples.
    const ParameterChange volume{channelParameterId(2, kVolumeController), 64.0 / 127.0};
    // This block has no slot of its own, so its offsets are shifted by the last block's 100
    // samples: 0 becomes 100, 5 becomes 105 and 7 becomes 107. The note at 500 is held to the
    // 28-sample length, giving 100 + 28 = 128.
    store->beginBlock(28);
    store->add(change(volume, 0));
    store->add(noteOn(3, 0.25f, 5));
    store->add(noteOn(4, 0.25f, 500)); // past its block's end: held to it
    store->add(sysex(kYamahaText, 7));
    // And one more, with only a change.
    const ParameterChange program{channelParameterId(5, kProgramChangeController), 1.0};
    // This block joins as well, after 128 samples, so its change at 3 lands at 131. The joined
    // length is 100 + 28 + 32 = 160. The events stay in the order they were added, so 107 comes
    // after 128.
    store->beginBlock(32);
    store->add(change(program, 3));

    ASSERT_EQ(store->blockCount(), DeferredInput::kMaxBlocks);
    const BlockInput last = store->block(DeferredInput::kMaxBlocks - 1);
    EXPECT_EQ(last.sampleCount, 160);
    struct Expected {
        EngineEventType type;
        int32_t offset;
        int32_t channel;
    };
    const Expected expected[] = {
        {EngineEventType::NoteOn, 10, 1},  {EngineEventType::Change, 100, 0},
        {EngineEventType::NoteOn, 105, 3}, {EngineEventType::NoteOn, 128, 4},
        {EngineEventType::Sysex, 107, 0},  {EngineEventType::Change, 131, 0},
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

    // Run, the joined block gives what its parts give.
    DisplayEngine engine;
    bool bypass = false;
    runBlock(engine, last, bypass);
    EXPECT_EQ(engine.channels[2].volume, 64);
    EXPECT_EQ(std::string(engine.instrumentLine, 16), "128 Gun Shot    ");
    EXPECT_GT(engine.partLevels[3], 0.24f);
}

// The event table holds kMaxEvents and drops the 10 extra notes. It is shared by all blocks, so
// block 1 keeps nothing. After clear, the pool takes only one 60 KiB sysex and drops the second,
// but the small note after it still fits, giving 2 events.
TEST_F(DeferredInputStoreTest, FullPoolsDropOnlyWhatDoesNotFit) {
    store->beginBlock(64);
    for (int i = 0; i < DeferredInput::kMaxEvents + 10; ++i)
        store->add(noteOn(i % 16, 0.1f, 0));
    EXPECT_EQ(store->block(0).eventCount, DeferredInput::kMaxEvents);
    const Bytes big(60 * 1024, 0xF0);
    store->beginBlock(64);
    store->add(sysex(big, 0));
    EXPECT_EQ(store->block(1).eventCount, 0); // event table already full
    store->clear();
    store->beginBlock(64);
    store->add(sysex(big, 0));
    store->add(sysex(big, 0)); // the pool holds only one of them
    store->add(noteOn(0, 0.1f, 0));
    EXPECT_EQ(store->block(0).eventCount, 2);
}

// The VST 3 shell's reading of one block's lists.
class HostBlockSourceTest : public ::testing::Test {
  protected:
    // One change that was handed on, together with its sample offset.
    struct Point {
        int32_t offset;
        ParameterChange change;
    };
    // Prepares a 64-sample ProcessData and reads it through HostBlockSource, which may update
    // `bypass` by reference. It collects every change handed on and reports bypassChanged. It then
    // clears the changes so that the next read starts from an empty list.
    std::vector<Point> read(bool& changed) {
        ProcessData& data = buffers.prepare(64, events.get(), changes.get());
        HostBlockSource source(data, bypass);
        std::vector<Point> points;
        source.forEachChange([&](int32_t offset, const ParameterChange& c) {
            points.push_back({offset, c});
        });
        changed = source.bypassChanged;
        changes->clear();
        return points;
    }

    IPtr<vsthost::EventList> events = owned(new vsthost::EventList(64, 4096));
    IPtr<vsthost::ParameterChanges> changes = owned(new vsthost::ParameterChanges);
    vsthost::ProcessBuffers buffers{{}, {2}, 64};
    bool bypass = false;
};

// Both points of one queue must be handed on in order at their own offsets. `changed` starts as
// true, so the test shows that a block without a bypass point really sets it to false.
TEST_F(HostBlockSourceTest, HandsOnEveryPointOfAQueueAtItsOffset) {
    const uint32_t volume = channelParameterId(2, kVolumeController);
    changes->add(volume, 0.25, 5);
    changes->add(volume, 0.75, 50);
    bool changed = true;
    const std::vector<Point> points = read(changed);
    EXPECT_FALSE(changed);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].offset, 5);
    EXPECT_EQ(points[0].change.value, 0.25);
    EXPECT_EQ(points[1].offset, 50);
    EXPECT_EQ(points[1].change.id, volume);
    EXPECT_EQ(points[1].change.value, 0.75);
}

// One bypass case: the bypass value, then the bypass and change flag that should result, and how
// many changes are handed on.
struct BypassCase {
    const char* name;
    double point; // bypass, then a volume change, in list order
    bool bypassAfter;
    bool changed;
    size_t keptChanges;
};

// Only exactly 1.0 switches bypass on. When it does, the volume change after it in the same list
// is not handed on either. With 0.0 or 0.999, bypass stays off and only the volume is handed on.
// The bypass point itself is never handed on. `bypass` is reset before each case.
TEST_F(HostBlockSourceTest, SettlesBypassAndNeverHandsItOn) {
    const BypassCase cases[] = {
        {"on stops the list", 1.0, true, true, 0},
        {"off goes on", 0.0, false, false, 1},
        {"not exactly one is off", 0.999, false, false, 1},
    };
    for (const BypassCase& c : cases) {
        SCOPED_TRACE(c.name);
        bypass = false;
        changes->add(kBypassParameterId, c.point);
        changes->add(channelParameterId(0, kVolumeController), 0.5);
        bool changed = false;
        EXPECT_EQ(read(changed).size(), c.keptChanges);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(bypass, c.bypassAfter);
    }
    // Switching off again is a change too.
    bypass = true;
    changes->add(kBypassParameterId, 0.0);
    bool changed = false;
    read(changed);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(bypass);
}

} // namespace
} // namespace lumipane
