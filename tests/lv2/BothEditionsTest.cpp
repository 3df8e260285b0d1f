// Tables both editions must pass alike, each case run through the LV2 bundle
// (lilv) and the VST 3 bundle (the VST 3 test host): the timing of a block's
// items, which act at their own offsets in the order they were sent, and the
// input deferred while the UI thread holds the engine, which runs later as if
// the lock had been free, unless a restore or a restart came between.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BlockStep.h"
#include "BothEditions.h"
#include "DeferredInput.h"
#include "EngineLockHolder.h"
#include "InstrumentNames.h"
#include "MidiEvents.h"
#include "SysexCodec.h"

namespace lumipane::test {
namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::TimedMidi;

// The two resets the cases send. The CC case below shows their effect: channel volume goes back to
// 100, expression to 127 and the program to 0.
const Bytes kGmSystemOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
const Bytes kGsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

// An R-Format display text with its checksum.
Bytes rolandText(const std::string& text) {
    // The message is the 8-byte header, the text, a checksum byte and an end byte. For "LATE TEXT"
    // (9 bytes) that makes 19 bytes, with the checksum at index 17 and 0xF7 at 18.
    Bytes message(8 + text.size() + 2);
    const uint8_t header[8] = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00};
    std::memcpy(message.data(), header, sizeof header);
    std::memcpy(message.data() + 8, text.data(), text.size());
    // The checksum covers everything after the first five header bytes: the three address bytes
    // and the text, 3 + size bytes in all.
    message[8 + text.size()] = rolandChecksum(message.data() + 5, int32_t(3 + text.size()));
    message[9 + text.size()] = 0xF7;
    return message;
}

// The message that writes and shows dot page 1 with every row set to `row`.
Bytes pageOne(uint32_t row) {
    // A scratch engine serves only as an encoder. The rows are set on it, encodePageMessage builds
    // the message in its pageMessage buffer, and exactly kPageMessageSize bytes are copied out.
    DisplayEngine sender;
    sender.editPage = 0;
    for (int r = 0; r < kPageRows; ++r)
        sender.dotPages[0][r] = row;
    encodePageMessage(sender);
    return Bytes(sender.pageMessage, sender.pageMessage + kPageMessageSize);
}

// Each test gets its own LV2 world and VST 3 module. world is declared before editions, and the
// maker holds references to world and module, so the maker is destroyed first.
class BothEditions : public ::testing::Test {
  protected:
    void SetUp() override {
        module = loadBundle();
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(module);
        editions = std::make_unique<EditionMaker>(world, *module);
    }

    Lv2World world;
    std::unique_ptr<vsthost::LoadedModule> module;
    std::unique_ptr<EditionMaker> editions;
};

struct TimingCase {
    const char* name;
    // One block of 256 samples; messages in the order they are sent.
    std::vector<TimedMidi> midi;
    // Called on the reference engine and then on each edition's engine, so it must hold for all
    // three.
    std::function<void(const DisplayEngine&)> expect;
};

// What the module shows after `midi` acted message by message, in the order sent.
void playInOrder(DisplayEngine& engine, const std::vector<TimedMidi>& midi, int samples) {
    // Stays false, so the reference block never runs bypassed.
    bool bypass = false;
    beginBlock(engine);
    // The reference model handles every message in list order, whatever its frame, between one
    // beginBlock and one endBlock of `samples`. Messages the converter refuses are skipped. Both
    // editions must end up showing what this shows.
    for (const TimedMidi& m : midi) {
        EngineEvent event;
        ParameterChange change;
        if (lv2::engineEventFromMidi(m.bytes.data(), uint32_t(m.bytes.size()), m.frame, event,
                                     change))
            handleBlockEvent(engine, event, samples, bypass);
    }
    endBlock(engine, samples);
}

TEST_F(BothEditions, ABlocksMessagesActAtTheirOffsetsInTheOrderSent) {
    const TimingCase cases[] = {
        {"a program change after a GM System On names its instrument",
         {{0, 10, kGmSystemOn}, {0, 100, {0xC0, 40}}},
         [](const DisplayEngine& e) {
             // The program change at 100 comes after the reset at 10, so it survives and names
             // instrument 40.
             EXPECT_EQ(e.channels[0].program, 40);
             EXPECT_EQ(testsupport::instrumentText(e), std::string(instrumentName(40), 16));
         }},
        {"a GS reset after a program change takes it back",
         {{0, 10, {0xC1, 40}}, {0, 100, kGsReset}},
         [](const DisplayEngine& e) { EXPECT_EQ(e.channels[1].program, 0); }},
        {"CC 7 and CC 11 after a reset keep their values, before it are undone",
         {{0, 5, {0xB3, 7, 20}},
          {0, 6, {0xB4, 11, 30}},
          {0, 50, kGmSystemOn},
          {0, 90, {0xB5, 7, 21}},
          {0, 255, {0xB6, 11, 31}}},
         [](const DisplayEngine& e) {
             // Channels 3 and 4 were set before the reset at frame 50 and are back at 100 and 127.
             // Channels 5 and 6 were set after it and keep 21 and 31.
             EXPECT_EQ(e.channels[3].volume, 100);
             EXPECT_EQ(e.channels[4].expression, 127);
             EXPECT_EQ(e.channels[5].volume, 21);
             EXPECT_EQ(e.channels[6].expression, 31);
         }},
        {"a scrolling text, then a program change: the scroll ends on the new name",
         {{0, 10, {0xC0, 5}},
          {0, 20, rolandText("A TEXT LONGER THAN THE LINE")},
          {0, 30, {0xC0, 70}}},
         [](const DisplayEngine& e) {
             // The program change at frame 30 comes after the text at 20, so the scrolling text
             // ends on the name of program 70. That name must appear somewhere in the text buffer.
             EXPECT_EQ(e.channels[0].program, 70);
             EXPECT_NE(std::string(e.textBuffer, kTextBufferSize).find(instrumentName(70)),
                       std::string::npos);
         }},
        {"two program changes of one channel around a reset: the later one stays",
         {{0, 0, {0xC2, 40}}, {0, 64, kGmSystemOn}, {0, 128, {0xC2, 41}}},
         [](const DisplayEngine& e) { EXPECT_EQ(e.channels[2].program, 41); }},
        {"a change and a message at one offset, the change sent first",
         {{0, 50, {0xC0, 40}}, {0, 50, kGmSystemOn}},
         [](const DisplayEngine& e) { EXPECT_EQ(e.channels[0].program, 0); }},
        {"changes at or past the block's end act at its end, after the messages",
         {{0, 100, kGmSystemOn}, {0, 256, {0xC7, 9}}, {0, 5000, {0xB7, 7, 1}}},
         [](const DisplayEngine& e) {
             // Frame 256 is the block's end and 5000 lies past it. Both still act, after the reset
             // at 100, so channel 7 ends with program 9 and volume 1.
             EXPECT_EQ(e.channels[7].program, 9);
             EXPECT_EQ(e.channels[7].volume, 1);
         }},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayEngine reference;
        // 44.1 kHz is the rate Lv2Plugin gets by default, so the clocks of the reference and the
        // LV2 edition run alike.
        setSampleRate(reference, 44100.0f);
        playInOrder(reference, c.midi, 256);
        c.expect(reference);
        for (int i = 0; i < EditionMaker::kEditions; ++i) {
            // Each case and edition gets a fresh instance, so no case sees another's state.
            auto edition = editions->make(i);
            SCOPED_TRACE(edition->name());
            edition->play(c.midi, 0, 256);
            c.expect(edition->engine());
            // Beyond the case's own checks, the whole display must match the reference.
            testsupport::expectSameDisplay(edition->engine(), reference);
        }
    }
}

struct DeferredCase {
    const char* name;
    int blocks;
    int blockSize;
    std::vector<TimedMidi> midi;
    // Blocks beyond the store's slots run joined: their clocks may round differently.
    float tolerance;
};

// Dense input for `blocks` blocks. Block b gets a note-on on channel b % 16 at frame b % blockSize
// with velocity 20 + b % 90, CC 7 at (b + 3) % blockSize, and a program change at mid-block. For
// 40 blocks of 32, the GM System On lands in block 20, the text in block 30 and page 1 (rows
// 0x5A5A) in block 37.
std::vector<TimedMidi> heldBlocks(int blocks, int blockSize) {
    std::vector<TimedMidi> midi;
    for (int b = 0; b < blocks; ++b) {
        const uint8_t channel = uint8_t(b % 16);
        midi.push_back({b, b % blockSize, {uint8_t(0x90 | channel), 60, uint8_t(20 + b % 90)}});
        midi.push_back({b, (b + 3) % blockSize, {uint8_t(0xB0 | channel), 7, uint8_t(b % 128)}});
        midi.push_back({b, blockSize / 2, {uint8_t(0xC0 | channel), uint8_t(b % 128)}});
        if (b == blocks - 10)
            midi.push_back({b, 5, rolandText("LATE TEXT")});
        if (b == blocks - 3)
            midi.push_back({b, 9, pageOne(0x5A5A)});
        if (b == blocks / 2)
            midi.push_back({b, 1, kGmSystemOn});
    }
    return midi;
}

TEST_F(BothEditions, BlocksDeferredWhileTheUiHoldsTheEngineRunInOrderOnceItIsFree) {
    // The second case queues more blocks than DeferredInput has slots, so some of them run joined
    // and the displays are compared with a small tolerance.
    const DeferredCase cases[] = {
        {"forty blocks", 40, 32, heldBlocks(40, 32), 0.0f},
        {"more blocks than the store has slots", DeferredInput::kMaxBlocks + 40, 32,
         heldBlocks(DeferredInput::kMaxBlocks + 40, 32), 1e-4f},
    };
    for (const DeferredCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < EditionMaker::kEditions; ++i) {
            // Two instances of one edition: the reference plays each block straight, the other
            // plays while the UI thread holds its engine.
            auto reference = editions->make(i);
            auto deferred = editions->make(i);
            SCOPED_TRACE(deferred->name());
            for (int b = 0; b < c.blocks; ++b)
                reference->play(c.midi, b, c.blockSize);
            {
                // While `ui` holds the engine, every block's input must be deferred. shownPage
                // still at -1 after release shows that none of it, the page message included, ran
                // under the lock.
                EngineLockHolder ui(deferred->engine());
                for (int b = 0; b < c.blocks; ++b)
                    deferred->play(c.midi, b, c.blockSize);
                ui.release();
                EXPECT_EQ(deferred->engine().shownPage, -1) << "ran while the lock was held";
            }
            // The first block after the hold runs the deferred ones first.
            reference->play({}, 0, c.blockSize);
            // This empty block has to run all the deferred blocks before its own. Afterwards the
            // page from block blocks - 3 sits in row 0 of page 1.
            deferred->play({}, 0, c.blockSize);
            EXPECT_EQ(deferred->engine().dotPages[0][0], 0x5A5Au);
            testsupport::expectSameDisplay(deferred->engine(), reference->engine(), c.tolerance);
        }
    }
}

struct StaleCase {
    const char* name;
    // Runs after the lock is free again, before the next block.
    std::function<void(Edition&, const std::vector<uint8_t>& saved)> between;
};

TEST_F(BothEditions, InputDeferredBeforeARestoreOrARestartNeverRuns) {
    const StaleCase cases[] = {
        {"restore",
         [](Edition& e, const std::vector<uint8_t>& saved) { EXPECT_TRUE(e.restore(saved)); }},
        {"restart", [](Edition& e, const std::vector<uint8_t>&) { e.restart(); }},
    };
    // The saved state holds page 1 with rows 0x0FF0. The stale input would replace those rows with
    // 0xF00F, sound a note on channel 3 and set channel 0 to program 50.
    const std::vector<TimedMidi> restored = {{0, 0, pageOne(0x0FF0)}};
    const std::vector<TimedMidi> stale = {
        {0, 0, pageOne(0xF00F)}, {0, 0, {0x93, 60, 127}}, {0, 0, {0xC0, 50}}};
    for (const StaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < EditionMaker::kEditions; ++i) {
            auto edition = editions->make(i);
            SCOPED_TRACE(edition->name());
            // This block is played and saved before the hold, so `saved` holds only the restored
            // page.
            edition->play(restored, 0, 64);
            const std::vector<uint8_t> saved = edition->save();
            {
                // The stale input is deferred under the lock. Leaving this scope frees the engine
                // before `between` runs.
                EngineLockHolder ui(edition->engine());
                edition->play(stale, 0, 64);
            }
            c.between(*edition, saved);
            // Deferred input would run in this first block after the restore or restart. Each
            // check below fails if any of it did.
            edition->play({}, 0, 64);
            const DisplayEngine& engine = edition->engine();
            EXPECT_EQ(engine.dotPages[0][0], 0x0FF0u);
            EXPECT_EQ(engine.partLevels[3], 0.0f);
            EXPECT_EQ(engine.channels[0].program, 0);
        }
    }
}

} // namespace
} // namespace lumipane::test
