// The processor component through its VST 3 interfaces: buses, processing
// set-up, the block step (silence, SysEx routing, parameters, bypass).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "BlockStep.h"
#include "Commands.h"
#include "FrameCapture.h"
#include "ShellFixture.h"
#include "SysexCodec.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vstspeaker.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::test {
namespace {

using ProcessorTest = ShellTest;

// Drives one processor instance from the ShellTest fixture's harness through its component and
// audio processor interfaces, and checks the engine state it exposes. The bus and arrangement
// tests pin one stereo output and one 16-channel event input, and the set-up tests pin the
// sample-size and sample-rate rules. The block tests compare a processed block with runBlock on a
// fresh DisplayEngine fed the same input, or check engine fields, captured frames and the saved
// state directly. Frames appear only after openGUI and a gbTimer message, so tests that read
// frameRing send both around process. Each ExpectedBus row gives a bus kind, its direction and
// count, and, when one bus exists, that bus's name and channel count.
struct ExpectedBus {
    MediaType type;
    BusDirection direction;
    int32 count;
    const char* name;
    int32 channels;
};

TEST_F(ProcessorTest, HasOneStereoOutputAndOneSixteenChannelEventInput) {
    const ExpectedBus buses[] = {
        {kAudio, kOutput, 1, "out 0", 2},
        {kEvent, kInput, 1, "EventInput", 16},
        {kAudio, kInput, 0, nullptr, 0},
        {kEvent, kOutput, 0, nullptr, 0},
    };
    for (const ExpectedBus& expected : buses) {
        // The trace names the media type and direction, because two rows have no name.
        SCOPED_TRACE(testing::Message() << expected.type << "/" << expected.direction);
        ASSERT_EQ(harness->component()->getBusCount(expected.type, expected.direction),
                  expected.count);
        BusInfo info{};
        // Where no bus exists, index 0 must be refused rather than answered with empty
        // information.
        if (expected.count == 0) {
            EXPECT_NE(harness->component()->getBusInfo(expected.type, expected.direction, 0, info),
                      kResultOk);
            continue;
        }
        ASSERT_EQ(harness->component()->getBusInfo(expected.type, expected.direction, 0, info),
                  kResultOk);
        EXPECT_EQ(narrow(info.name), expected.name);
        EXPECT_EQ(info.channelCount, expected.channels);
        EXPECT_EQ(info.busType, kMain);
        // Both buses are main buses that are active by default, so a host does not need to switch
        // them on.
        EXPECT_EQ(info.flags, uint32(BusInfo::kDefaultActive));
    }
}

struct ArrangementCase {
    const char* name;
    std::vector<SpeakerArrangement> inputs;
    std::vector<SpeakerArrangement> outputs;
    tresult expected;
};

TEST_F(ProcessorTest, AcceptsOnlyOneStereoOutputArrangement) {
    const ArrangementCase cases[] = {
        {"stereo out", {}, {SpeakerArr::kStereo}, kResultTrue},
        {"mono out", {}, {SpeakerArr::kMono}, kResultFalse},
        {"5.1 out", {}, {SpeakerArr::k51}, kResultFalse},
        {"two outs", {}, {SpeakerArr::kStereo, SpeakerArr::kStereo}, kResultFalse},
        {"no out", {}, {}, kResultFalse},
        {"an audio input", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultFalse},
    };
    for (const ArrangementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied because setBusArrangements takes non-const arrays.
        auto inputs = c.inputs;
        auto outputs = c.outputs;
        EXPECT_EQ(harness->processor()->setBusArrangements(inputs.data(), int32(inputs.size()),
                                                           outputs.data(), int32(outputs.size())),
                  c.expected);
        SpeakerArrangement now = 0;
        // Whatever the request, the output stays stereo: a refused arrangement must not change it.
        ASSERT_EQ(harness->processor()->getBusArrangement(kOutput, 0, now), kResultTrue);
        EXPECT_EQ(now, SpeakerArr::kStereo);
    }
}

TEST_F(ProcessorTest, ProcessesOnly32BitSamples) {
    EXPECT_EQ(harness->processor()->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(harness->processor()->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(harness->processor()->getLatencySamples(), 0u);
    EXPECT_EQ(harness->processor()->getTailSamples(), 0u);
    // setProcessing is not implemented, and the test pins that answer.
    EXPECT_EQ(harness->processor()->setProcessing(true), kNotImplemented);
}

TEST_F(ProcessorTest, SetupProcessingDerivesThePerSampleFactorsFromTheRate) {
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(harness->processor()->setupProcessing(setup), kResultOk);
    DisplayEngine& engine = harness->engine();
    DisplayEngine reference;
    // The reference engine goes through setSampleRate, so the per-sample factors are compared with
    // exactly what that function derives rather than with a formula repeated here.
    setSampleRate(reference, 48000.0f);
    EXPECT_EQ(engine.sampleRate, 48000.0f);
    EXPECT_EQ(engine.secondsPerSample, reference.secondsPerSample);
    EXPECT_EQ(engine.levelDecayPerSample, reference.levelDecayPerSample);
    EXPECT_EQ(engine.peakStepPerSample, reference.peakStepPerSample);

    // A 64-bit set-up still sets the rate; the base then refuses it.
    ProcessSetup doubles{kRealtime, kSample64, 512, 96000.0};
    EXPECT_EQ(harness->processor()->setupProcessing(doubles), kResultFalse);
    // engine was bound earlier and refers to the same engine, so it already shows the rate from
    // the refused set-up.
    EXPECT_EQ(engine.sampleRate, 96000.0f);
}

TEST_F(ProcessorTest, SetupProcessingRefusesRatesThatAreNotFiniteAndPositive) {
    // Zero, a negative rate, NaN, infinity, and 1e300, a finite double too large for the engine's
    // float rate.
    const double rates[] = {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), 1e300};
    for (double rate : rates) {
        SCOPED_TRACE(rate);
        ProcessSetup setup{kRealtime, kSample32, 512, rate};
        EXPECT_EQ(harness->processor()->setupProcessing(setup), kResultFalse);
        // A refused rate leaves the harness's 44100 set-up in place and keeps the decay factor
        // finite.
        EXPECT_EQ(harness->engine().sampleRate, 44100.0f);
        EXPECT_TRUE(std::isfinite(harness->engine().levelDecayPerSample));
    }
}

TEST_F(ProcessorTest, WritesSilenceWithAndWithoutInputLists) {
    for (bool withLists : {true, false}) {
        SCOPED_TRACE(withLists);
        // Outputs are filled with 0.5 first, so samples the processor did not touch can be told
        // apart from written silence.
        harness->buffers().fillOutputs(0.5f);
        ASSERT_EQ(harness->process(256, withLists, withLists), kResultOk);
        for (int channel = 0; channel < 2; ++channel) {
            const float* samples = harness->buffers().output(0, channel);
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(samples[i], 0.0f) << channel << ":" << i;
            // Only the block's samples are written.
            EXPECT_EQ(samples[256], 0.5f);
        }
    }
}

TEST_F(ProcessorTest, ZeroesSixtyFourBitBuffersWhole) {
    // Refused at set-up, but a host may still send them.
    constexpr int kSamples = 256;
    // One spare sample past the block stays at 0.5, which shows the zeroing stops at numSamples.
    std::vector<double> left(kSamples + 1, 0.5), right(kSamples + 1, 0.5);
    double* channels[2] = {left.data(), right.data()};
    AudioBusBuffers out{};
    out.numChannels = 2;
    // With symbolicSampleSize set to kSample64, the processor has to write through
    // channelBuffers64, the only pointers given here.
    out.channelBuffers64 = channels;
    // The zero-initialised ProcessData leaves inputs, event lists and change lists null.
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample64;
    data.numSamples = kSamples;
    data.numOutputs = 1;
    data.outputs = &out;
    EXPECT_EQ(harness->processor()->process(data), kResultOk);
    for (const std::vector<double>* channel : {&left, &right}) {
        for (int i = 0; i < kSamples; ++i)
            ASSERT_EQ((*channel)[size_t(i)], 0.0) << i;
        EXPECT_EQ((*channel)[kSamples], 0.5);
    }
}

TEST_F(ProcessorTest, EveryEventOfAVeryLargeBlockIsHandled) {
    constexpr int kEvents = 5001;
    IPtr<vsthost::EventList> events = owned(new vsthost::EventList(kEvents));
    // The first 5000 notes use channels 0 to 8 at velocity 0; only the last note, on channel 9,
    // can lift partLevels[9] above 0.99, so the check fails if handling stops at any event before
    // it.
    for (int i = 0; i < kEvents - 1; ++i)
        events->addNoteOn(i % 9, 0.0f, i % 512);
    events->addNoteOn(9, 1.0f, 511); // velocity 127, the block's last event
    ASSERT_EQ(events->getEventCount(), kEvents);
    ProcessData& data = harness->buffers().prepare(512, events, nullptr);
    ASSERT_EQ(harness->processor()->process(data), kResultOk);
    EXPECT_GT(harness->engine().partLevels[9], 0.99f);
}

TEST_F(ProcessorTest, BlockWithoutEventListStillRunsTheEndOfBlockClocks) {
    harness->events().addNoteOn(2, 1.0f, 0);
    harness->process(512);
    const float raised = harness->engine().partLevels[2];
    ASSERT_GT(raised, 0.9f);
    // The second block has no lists at all, yet the level still falls, so the end-of-block decay
    // runs even without an event list.
    harness->process(512, false, false);
    EXPECT_LT(harness->engine().partLevels[2], raised);
}

// The processor's block step gives what the engine's own block step gives for
// the same input: note-ons, parameter changes and SysEx in list order.
TEST_F(ProcessorTest, BlockStepMatchesTheEngineForTheSameInput) {
    DisplayEngine reference;
    bool referenceBypass = false;

    // Values are normalised: 64/127 must give volume 64, and 9/127 the instrument the engine shows
    // as 010.
    harness->changes().add(channelParameterId(4, kVolumeController), 64.0 / 127.0);
    harness->changes().add(channelParameterId(4, kProgramChangeController), 9.0 / 127.0);
    harness->events().addNoteOn(4, 0.75f, 100);
    harness->events().addNoteOn(9, 0.5f, 300);
    harness->process(512);

    const ParameterChange changes[] = {
        {channelParameterId(4, kVolumeController), 64.0 / 127.0},
        {channelParameterId(4, kProgramChangeController), 9.0 / 127.0}};
    // The same two notes as engine events, with the offsets and velocities given to the harness
    // list.
    const EngineEvent events[] = {{EngineEventType::NoteOn, 100, 4, 0.75f, nullptr, 0},
                                  {EngineEventType::NoteOn, 300, 9, 0.5f, nullptr, 0}};
    runBlock(reference, BlockInput{changes, 2, events, 2, 512}, referenceBypass);

    DisplayEngine& engine = harness->engine();
    EXPECT_EQ(engine.channels[4].volume, 64);
    EXPECT_EQ(std::string(engine.instrumentLine, 16), "010 Glockenspiel");
    for (int c = 0; c < kChannelCount; ++c) {
        // Exact float equality: both paths must run the same arithmetic in the same order.
        EXPECT_EQ(engine.partLevels[c], reference.partLevels[c]) << c;
        EXPECT_EQ(engine.channels[c].gain, reference.channels[c].gain) << c;
    }
}

TEST_F(ProcessorTest, RolandPageMessagesReachTheDotPagesAndTheFrames) {
    // Page 4 ("10 03 00") is only stored; page 1 ("10 01 00") is also shown at once.
    DisplayEngine sender;
    // Two encoded page messages, the first for page index 3 and the second for page index 0; every
    // row sets bits 0x8001 plus one moving bit, so row 1 of page 3 is 0x8003.
    std::vector<uint8_t> messages[2];
    const int pages[2] = {3, 0};
    for (int i = 0; i < 2; ++i) {
        sender.editPage = pages[i];
        for (int r = 0; r < kPageRows; ++r)
            sender.dotPages[pages[i]][r] = uint32_t(0x8001u | (1u << ((r + i) % 15)));
        encodePageMessage(sender);
        // pageMessage is overwritten by the next encode, so each message is copied out first.
        messages[i].assign(sender.pageMessage, sender.pageMessage + kPageMessageSize);
    }
    // openGUI before the block and one gbTimer after it make the processor capture exactly one
    // frame.
    harness->send("GUIEditor:openGUI");
    harness->events().addSysex(messages[0], 10);
    harness->events().addSysex(messages[1], 20);
    harness->process(512);
    harness->send("GUIEditor:gbTimer");

    DisplayEngine& engine = harness->engine();
    ASSERT_EQ(engine.framesWritten, 1);
    const DisplayFrame& frame = engine.frameRing[0];
    EXPECT_EQ(frame.shownPage, 0);
    // 0x9 sets bits 0 and 3: page indices 0 and 3 both changed in this frame.
    EXPECT_EQ(frame.pagesChanged, 0x9u);
    for (int r = 0; r < kPageRows; ++r) {
        EXPECT_EQ(engine.dotPages[3][r], sender.dotPages[3][r]) << r;
        EXPECT_EQ(engine.dotPages[0][r], sender.dotPages[0][r]) << r;
        EXPECT_EQ(frame.rows[r], sender.dotPages[0][r]) << r;
    }
    // And in the saved state: page 4 row 0 is at offset 9 + 32 x 3.
    const std::vector<uint8_t> state = harness->saveState();
    ASSERT_EQ(state.size(), 332u);
    // The row word is stored low byte first, then high byte.
    EXPECT_EQ(state[9 + 96], sender.dotPages[3][0] & 0xFF);
    EXPECT_EQ(state[9 + 96 + 1], sender.dotPages[3][0] >> 8);
}

TEST_F(ProcessorTest, SysexGoesToTheDecoderOfTheChosenFormat) {
    // A Y-Format display text: "A" at position 0.
    const std::vector<uint8_t> message = {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0x41, 0xF7};
    for (int32_t format : {0, 1}) {
        SCOPED_TRACE(format);
        // Each format gets a fresh module and harness, so the format set by the value change does
        // not carry over to the next case.
        auto module = loadBundle();
        PluginHarness plugin(*module);
        if (format == 1)
            plugin.sendValueChange(tagOf(Command::SysexFormat), 1.0);
        // Format 0 is what a fresh instance starts with; the value change of 1.0 switches to
        // format 1.
        ASSERT_EQ(plugin.engine().sysexFormat, SysexFormat(format));

        DisplayEngine reference;
        reference.sysexFormat = SysexFormat(format);
        const EngineEvent event{EngineEventType::Sysex, 0, 0, 0.0f, message.data(),
                                int32_t(message.size())};
        bool bypass = false;
        // The reference runs the same single SysEx event, with no change list, through runBlock.
        runBlock(reference, BlockInput{nullptr, 0, &event, 1, 64}, bypass);

        plugin.events().addSysex(message, 0);
        plugin.process(64);
        DisplayEngine& engine = plugin.engine();
        EXPECT_EQ(std::string(engine.textBuffer, kTextBufferSize),
                  std::string(reference.textBuffer, kTextBufferSize));
        EXPECT_EQ(engine.textWindowPos, reference.textWindowPos);
        EXPECT_EQ(engine.textMode, reference.textMode);
    }
    // The test only tells the decoders apart if they disagree on this message.
    DisplayEngine roland, yamaha;
    yamaha.sysexFormat = SysexFormat::YFormat;
    // The decoders take the message without its leading F0 byte, hence the +1 and the -1.
    decodeRolandSysex(roland, message.data() + 1, int32_t(message.size()) - 1, 0);
    decodeYamahaSysex(yamaha, message.data() + 1, int32_t(message.size()) - 1, 0);
    EXPECT_NE(std::string(roland.textBuffer, kTextBufferSize),
              std::string(yamaha.textBuffer, kTextBufferSize));
}

TEST_F(ProcessorTest, IgnoresOtherEventsAndMalformedOnes) {
    const uint8_t text[] = {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0x41, 0xF7};
    // Every event here must be skipped: a data event of another type, SysEx of zero bytes, SysEx
    // of one byte, and note-ons on channels 16 and -1, which do not exist.
    harness->events().addData(text, sizeof text, DataEvent::kMidiSysEx + 1, 0); // not SysEx
    harness->events().addSysex(text, 0, 0);                                     // empty
    harness->events().addSysex(text, 1, 0);                                     // F0 alone
    harness->events().addNoteOn(16, 1.0f, 0);                                   // no such channel
    harness->events().addNoteOn(-1, 1.0f, 0);
    // The saved state is compared whole, so no skipped event may change anything that is stored.
    const std::vector<uint8_t> before = harness->saveState();
    ASSERT_EQ(harness->process(128), kResultOk);
    DisplayEngine& engine = harness->engine();
    for (int c = 0; c < kChannelCount; ++c)
        EXPECT_EQ(engine.partLevels[c], 0.0f);
    EXPECT_EQ(engine.textBuffer[0], '\0');
    EXPECT_EQ(harness->saveState(), before);
}

TEST_F(ProcessorTest, VolumeZeroKeepsTheBarDownWhileTheLevelMoves) {
    harness->send("GUIEditor:openGUI");
    // Volume 0 is set on channel 5 only; channel 6 keeps its default and serves as the control.
    harness->changes().add(channelParameterId(5, kVolumeController), 0.0);
    harness->events().addNoteOn(5, 1.0f, 0);
    harness->events().addNoteOn(6, 1.0f, 0);
    harness->process(64);
    harness->send("GUIEditor:gbTimer");
    const DisplayEngine& engine = harness->engine();
    EXPECT_GT(engine.partLevels[5], 0.9f);
    // The frame's bar follows the volume while partLevels does not, so the level is high and the
    // bar is 0.
    EXPECT_EQ(engine.frameRing[0].bars[5], 0);
    EXPECT_GT(engine.frameRing[0].bars[6], 0);
}

TEST_F(ProcessorTest, ProgramChangeOfOneShowsTheLastInstrument) {
    // 1.0 is the top of the normalised range, so it selects the last program, shown as 128.
    harness->changes().add(channelParameterId(0, kProgramChangeController), 1.0);
    harness->process(64);
    EXPECT_EQ(std::string(harness->engine().instrumentLine, 16), "128 Gun Shot    ");
}

TEST_F(ProcessorTest, BypassPointOfOneEndsTheBlocksChangeList) {
    // Bypass on ends the list here, so the volume change after it is never applied and channel 1
    // keeps its 100.
    harness->changes().add(kBypassParameterId, 1.0);
    harness->changes().add(channelParameterId(1, kVolumeController), 0.0);
    harness->process(64);
    EXPECT_EQ(harness->engine().channels[1].volume, 100);

    // Bypass off: the list goes on.
    harness->changes().add(kBypassParameterId, 0.0);
    harness->changes().add(channelParameterId(1, kVolumeController), 0.0);
    harness->process(64);
    EXPECT_EQ(harness->engine().channels[1].volume, 0);
}

TEST_F(ProcessorTest, BypassChangeRestartsTheFrameCountsBeforeTheNextCapture) {
    harness->send("GUIEditor:openGUI");
    for (int i = 0; i < 3; ++i)
        harness->send("GUIEditor:gbTimer");
    DisplayEngine& engine = harness->engine();
    ASSERT_EQ(engine.framesWritten, 3);

    // A repeated value is no change.
    harness->changes().add(kBypassParameterId, 0.5);
    // 0.5 is not 1.0, so bypass stays off and the frame count carries on from 3 to 4.
    harness->process(64);
    harness->send("GUIEditor:gbTimer");
    EXPECT_EQ(engine.framesWritten, 4);

    // On, on again, off: the first and third are real switches and restart the count, so the next
    // capture gives 1; the repeated on changes nothing, so the count goes to 2.
    const double switches[] = {1.0, 1.0, 0.0};
    const int32_t expectedAfterCapture[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        harness->changes().add(kBypassParameterId, switches[i]);
        harness->process(64);
        harness->send("GUIEditor:gbTimer");
        EXPECT_EQ(engine.framesWritten, expectedAfterCapture[i]) << i;
        EXPECT_EQ(engine.framesRead, 0) << i;
    }
}

TEST_F(ProcessorTest, SetActiveRestartsTheFrameCounts) {
    harness->send("GUIEditor:openGUI");
    harness->send("GUIEditor:gbTimer");
    harness->send("GUIEditor:gbTimer");
    ASSERT_EQ(harness->engine().framesWritten, 2);
    // Both deactivating and activating restart the counts; the gbTimer before each one makes sure
    // there is a frame count to clear.
    for (TBool state : {false, true}) {
        harness->send("GUIEditor:gbTimer");
        EXPECT_EQ(harness->component()->setActive(state), kResultOk);
        EXPECT_EQ(harness->engine().framesWritten, 0);
        EXPECT_EQ(harness->engine().framesRead, 0);
    }
}

} // namespace
} // namespace lumipane::test
