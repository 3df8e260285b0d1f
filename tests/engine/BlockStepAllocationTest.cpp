// The block step runs on the host's audio thread, where a heap allocation can
// block: this binary counts every operator new made while a block runs.

#include <gtest/gtest.h>

#include <vector>

#include "AllocationCounting.h"
#include "BlockStep.h"
#include "CodecTestSupport.h"
#include "DisplayEngine.h"
#include "FrameCapture.h"

namespace lumipane {
namespace {

using namespace lumipane::testing;

Bytes withF0(const Bytes& afterF0) {
    Bytes message = {0xF0};
    for (uint8_t byte : afterF0)
        message.push_back(byte);
    return message;
}

TEST(BlockStepAllocation, CounterSeesAnAllocation) {
    // Kept in a volatile so the compiler cannot leave the allocation out.
    static int* volatile probe = nullptr;
    testsupport::startCountingAllocations();
    probe = new int(3);
    testsupport::stopCountingAllocations();
    delete probe;
    EXPECT_EQ(testsupport::countedAllocations(), 1);
    testsupport::resetAllocationCount();
}

TEST(BlockStepAllocation, ManyBusyBlocksAllocateNothing) {
    DisplayEngine engine;
    engine.editorOpen = true;
    const Bytes scrolled = withF0(rolandDisplay(0x00, 0x00, textBytes("A SCROLLING DISPLAY TEXT")));
    const Bytes held = withF0(rolandDisplay(0x00, 0x00, textBytes("HELD")));
    const Bytes page = withF0(rolandDisplay(0x01, 0x00, Bytes(64, 0x15)));
    const Bytes showPage = withF0(rolandDisplay(0x20, 0x00, {0x03}));
    const Bytes bitmap = withF0(yamahaDisplay(0x07, 0x00, 0x00, Bytes(48, 0x55)));

    std::vector<EngineEvent> events;
    for (int i = 0; i < 32; ++i)
        events.push_back({EngineEventType::NoteOn, i * 16, i % 16, 0.3f, nullptr, 0});
    for (const Bytes* message : {&scrolled, &held, &page, &showPage, &bitmap})
        events.push_back(
            {EngineEventType::Sysex, 100, 0, 0.0f, message->data(), int32_t(message->size())});
    const std::vector<ParameterChange> changes = {{channelParameterId(0, 7), 0.8},
                                                  {channelParameterId(1, 11), 0.6},
                                                  {channelParameterId(2, 130), 0.3},
                                                  {kBypassParameterId, 0.0}};
    bool bypass = false;
    testsupport::startCountingAllocations();
    for (int i = 0; i < 20000; ++i) {
        engine.sysexFormat = SysexFormat((i / 1000) % 2);
        engine.peakMode = (i / 500) % 4;
        const bool quiet = i % 7 != 0; // mostly blocks without events, as in a song
        const BlockInput input{changes.data(), int32_t(changes.size()),
                               quiet ? nullptr : events.data(), quiet ? 0 : int32_t(events.size()),
                               512};
        runBlock(engine, input, bypass);
        if (i % 3 == 0)
            captureDisplayFrame(engine);
    }
    testsupport::stopCountingAllocations();
    EXPECT_EQ(testsupport::countedAllocations(), 0);
    EXPECT_GT(engine.framesWritten, 6000); // the loop really ran the capture
}

} // namespace
} // namespace lumipane
