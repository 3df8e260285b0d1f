// Blocks that arrive while the UI thread holds the engine: each one's input
// runs later, in order, as if the lock had been free; input deferred before a
// restore or a reactivation never runs after it.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BlockStep.h"
#include "EngineLockHolder.h"
#include "ShellFixture.h"
#include "SysexCodec.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::test {
namespace {

using Bytes = std::vector<uint8_t>;

// An R-Format display text with its checksum.
Bytes rolandText(const std::string& text) {
    Bytes message(8 + text.size() + 2);
    const uint8_t header[8] = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00};
    std::memcpy(message.data(), header, sizeof header);
    std::memcpy(message.data() + 8, text.data(), text.size());
    message.resize(8 + text.size());
    unsigned sum = 0;
    for (size_t i = 5; i < message.size(); ++i)
        sum += message[i];
    message.push_back(uint8_t((128 - sum % 128) % 128));
    message.push_back(0xF7);
    return message;
}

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

TEST_F(DeferredInputTest, FortyHeldBlocksAllRunInOrderOnceTheLockIsFree) {
    constexpr int kBlocks = 40;
    constexpr int kSamples = 32;
    const Bytes text = rolandText("LATE TEXT");
    const Bytes page = pageOne(0x5A5A);
    DisplayEngine reference;
    setSampleRate(reference, 44100.0f);
    bool referenceBypass = false;
    {
        EngineLockHolder ui(harness->engine());
        for (int i = 0; i < kBlocks; ++i) {
            const ParameterChange change{channelParameterId(i % 16, kVolumeController),
                                         double(40 + i) / 127.0};
            std::vector<EngineEvent> events = {{EngineEventType::NoteOn, i % kSamples, i % 16,
                                                0.05f + 0.01f * float(i % 7), nullptr, 0}};
            if (i == 30)
                events.push_back(
                    {EngineEventType::Sysex, 5, 0, 0.0f, text.data(), int32_t(text.size())});
            if (i == 37)
                events.push_back(
                    {EngineEventType::Sysex, 9, 0, 0.0f, page.data(), int32_t(page.size())});
            for (const EngineEvent& e : events) {
                if (e.type == EngineEventType::NoteOn)
                    harness->events().addNoteOn(e.channel, e.velocity, e.sampleOffset);
                else
                    harness->events().addSysex(e.bytes, e.size, e.sampleOffset);
            }
            harness->changes().add(change.id, change.value);
            harness->process(kSamples);
            runBlock(reference,
                     BlockInput{&change, 1, events.data(), int32_t(events.size()), kSamples},
                     referenceBypass);
        }
    }
    // The first block after the hold runs the deferred ones first.
    harness->process(kSamples, false, false);
    runBlock(reference, BlockInput{nullptr, 0, nullptr, 0, kSamples}, referenceBypass);

    DisplayEngine& engine = harness->engine();
    for (int c = 0; c < kChannelCount; ++c) {
        EXPECT_EQ(engine.partLevels[c], reference.partLevels[c]) << c;
        EXPECT_EQ(engine.channels[c].volume, reference.channels[c].volume) << c;
    }
    EXPECT_EQ(std::string(engine.textBuffer, kTextBufferSize),
              std::string(reference.textBuffer, kTextBufferSize));
    EXPECT_EQ(engine.shownPage, 0);
    EXPECT_EQ(engine.pageTimer, reference.pageTimer);
    for (int r = 0; r < kPageRows; ++r)
        EXPECT_EQ(engine.dotPages[0][r], 0x5A5Au) << r;
}

struct StaleCase {
    const char* name;
    // A new initialize starts from a fresh record, so the restored page is gone too.
    bool freshRecord;
    // Runs after the lock is free again, before the next block.
    std::function<void(PluginHarness&, const std::vector<uint8_t>& savedState)> between;
};

TEST_F(DeferredInputTest, InputDeferredBeforeARestoreOrReactivationNeverRuns) {
    const StaleCase cases[] = {
        {"setState", false,
         [](PluginHarness& plugin, const std::vector<uint8_t>& saved) {
             EXPECT_EQ(plugin.loadState(saved), kResultOk);
         }},
        {"setActive", false,
         [](PluginHarness& plugin, const std::vector<uint8_t>&) {
             EXPECT_EQ(plugin.component()->setActive(false), kResultOk);
             EXPECT_EQ(plugin.component()->setActive(true), kResultOk);
         }},
        {"terminate and initialize", true,
         [](PluginHarness& plugin, const std::vector<uint8_t>&) {
             EXPECT_EQ(plugin.component()->setActive(false), kResultOk);
             EXPECT_EQ(plugin.component()->terminate(), kResultOk);
             EXPECT_EQ(plugin.component()->initialize(nullptr), kResultOk);
             EXPECT_EQ(plugin.component()->setActive(true), kResultOk);
         }},
    };
    const Bytes restoredPage = pageOne(0x0FF0);
    const Bytes stalePage = pageOne(0xF00F);
    for (const StaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto plugin = std::make_unique<PluginHarness>(*module);
        plugin->events().addSysex(restoredPage, 0);
        plugin->process(64);
        const std::vector<uint8_t> saved = plugin->saveState();
        {
            EngineLockHolder ui(plugin->engine());
            plugin->events().addSysex(stalePage, 0);
            plugin->events().addNoteOn(3, 1.0f, 0);
            plugin->process(64);
        }
        c.between(*plugin, saved);
        plugin->process(64, false, false);
        DisplayEngine& engine = plugin->engine();
        const DisplayEngine fresh;
        EXPECT_EQ(engine.dotPages[0][0], c.freshRecord ? fresh.dotPages[0][0] : 0x0FF0u);
        EXPECT_EQ(engine.partLevels[3], 0.0f);
    }
}

} // namespace
} // namespace lumipane::test
