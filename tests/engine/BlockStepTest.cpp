/*
 * Drives a DisplayEngine through runBlock with lists of parameter changes and events, then reads
 * the engine's fields directly or through the newest frame captureDisplayFrame writes into its
 * ring. The helpers build a BlockInput from vectors, run idle blocks of at most 512 samples, wrap
 * note-ons and sysex messages into EngineEvents, and open the editor before capturing. Expected
 * values are mostly computed from the engine's own per-sample rates (levelDecayPerSample,
 * peakStepPerSample, secondsPerSample), so floats compare exactly. Every test starts from a fresh
 * engine and a bypass flag of false.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "BlockStep.h"
#include "CodecTestSupport.h"
#include "DisplayClocks.h"
#include "DisplayEngine.h"
#include "FrameCapture.h"
#include "ParameterChanges.h"
#include "SysexCodec.h"

namespace lumipane {
namespace {

using namespace lumipane::testing;

// Samples per test block. The timing tests count their waits in multiples of it.
constexpr int32_t kBlock = 512;

// One block with the given changes and events.
void block(DisplayEngine& engine, bool& bypass, const std::vector<ParameterChange>& changes,
           const std::vector<EngineEvent>& events, int32_t samples = kBlock) {
    // The input points into the caller's vectors, which outlive the call because runBlock reads
    // them only while it runs.
    const BlockInput input{changes.data(), int32_t(changes.size()), events.data(),
                           int32_t(events.size()), samples};
    runBlock(engine, input, bypass);
}

// Blocks without changes or events, adding up to `samples`.
void idle(DisplayEngine& engine, int32_t samples) {
    // Idle blocks use their own bypass flag, so they never carry on the bypass state a test set up
    // with block().
    bool bypass = false;
    while (samples > 0) {
        // A total such as 1000 runs as 512 then 488, so exactly `samples` samples pass. A total of
        // zero or less runs no block at all.
        const int32_t n = samples < kBlock ? samples : kBlock;
        runBlock(engine, BlockInput{nullptr, 0, nullptr, 0, n}, bypass);
        samples -= n;
    }
}

EngineEvent noteOn(int32_t channel, float velocity, int32_t offset) {
    return EngineEvent{EngineEventType::NoteOn, offset, channel, velocity, nullptr, 0};
}

// The event points into wholeMessage's bytes, so the message must stay alive until the block has
// run.
EngineEvent sysex(const Bytes& wholeMessage, int32_t offset = 0) {
    return EngineEvent{EngineEventType::Sysex,      offset, 0, 0.0f, wholeMessage.data(),
                       int32_t(wholeMessage.size())};
}

// The editor is opened first because nothing is captured while it is closed. The newest frame sits
// at (framesWritten - 1) masked by frameRingMask, so after 65 captures it is slot 0, as
// RingWrapsAfterSixtyFourFrames shows.
DisplayFrame capture(DisplayEngine& engine) {
    engine.editorOpen = true;
    captureDisplayFrame(engine);
    return engine.frameRing[(engine.framesWritten - 1) & engine.frameRingMask];
}

// Each case writes one channel parameter into a fresh engine, whose defaults are volume 100,
// expression 127 and program 0. Values are scaled to 0..127 and rounded: 0.5 gives 63.5, which
// rounds to 64, and 0.4 gives 50.8, which rounds to 51. NaN gives 0, and values out of range are
// clamped. Only volume and expression changes raise the channel's event flag.
TEST(ParameterChanges, ChannelControllersAndProgram) {
    struct Case {
        const char* name;
        uint32_t id;
        double value;
        int channel;
        int32_t volume, expression, program;
        bool flagged;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"CC 7 half", channelParameterId(3, 7), 0.5, 3, 64, 127, 0, true},
        {"CC 7 full", channelParameterId(15, 7), 1.0, 15, 127, 127, 0, true},
        {"CC 7 rounds to nearest", channelParameterId(0, 7), 0.4, 0, 51, 127, 0, true},
        {"CC 7 NaN", channelParameterId(2, 7), nan, 2, 0, 127, 0, true},
        {"CC 7 above range", channelParameterId(2, 7), 3.0, 2, 127, 127, 0, true},
        {"CC 7 below range", channelParameterId(2, 7), -0.5, 2, 0, 127, 0, true},
        {"CC 11", channelParameterId(9, 11), 0.0, 9, 100, 0, 0, true},
        {"program", channelParameterId(4, 130), 9.0 / 127.0, 4, 100, 127, 9, false},
        {"program above range", channelParameterId(4, 130), 7.5, 4, 100, 127, 127, false},
        {"other controller", channelParameterId(5, 10), 0.0, 5, 100, 127, 0, false},
        // Bits above the channel nibble are not a channel.
        {"channel bits wrap", 0x10000u + 16u * 256u + 7u, 0.0, 0, 0, 127, 0, true},
    };
    for (const Case& c : cases) {
        DisplayEngine engine;
        bool bypass = false;
        const ParameterChange change{c.id, c.value};
        applyParameterChanges(engine, &change, 1, bypass);
        const ChannelState& channel = engine.channels[c.channel];
        EXPECT_EQ(channel.volume, c.volume) << c.name;
        EXPECT_EQ(channel.expression, c.expression) << c.name;
        EXPECT_EQ(channel.program, c.program) << c.name;
        // 16129 is 127 × 127, so gain runs from 0 to 1. For example, volume 64 with expression 127
        // gives about 0.504.
        EXPECT_EQ(channel.gain, float(c.volume * c.expression) / 16129.0f) << c.name;
        EXPECT_EQ(engine.channelEventFlags[c.channel], c.flagged ? 1 : 0) << c.name;
    }
}

// Volume 100 with expression 127 divides 12700 by 16129. The exact bit pattern checks that this
// quotient is computed in single precision, not rounded from a double.
TEST(ParameterChanges, GainIsTheSinglePrecisionQuotient) {
    DisplayEngine engine;
    bool bypass = false;
    const ParameterChange changes[] = {{channelParameterId(1, 7), 100.0 / 127.0},
                                       {channelParameterId(1, 11), 1.0}};
    applyParameterChanges(engine, changes, 2, bypass);
    EXPECT_EQ(std::bit_cast<uint32_t>(engine.channels[1].gain), 0x3F499326u);
}

// Program 1.0 scales to 127 and is shown one-based as "128". 9/127 gives program 9, shown as
// "010". The instrument line is always 16 characters, padded with spaces.
TEST(ParameterChanges, ProgramChangeWritesTheInstrumentLine) {
    DisplayEngine engine;
    bool bypass = false;
    const ParameterChange gunShot{channelParameterId(0, 130), 1.0};
    applyParameterChanges(engine, &gunShot, 1, bypass);
    EXPECT_EQ(std::string(engine.instrumentLine, 16), "128 Gun Shot    ");
    EXPECT_EQ(textLine(engine), "128 Gun Shot    ");

    // During a scroll the copy the scroll ends on follows as well.
    showDisplayText(engine, "A TEXT THAT IS TOO LONG", 23, 0);
    // Mid-scroll, a program change also rewrites the copy at lineTailPtr, so the scroll ends on
    // the new instrument, not the one it started with.
    const ParameterChange glockenspiel{channelParameterId(7, 130), 9.0 / 127.0};
    applyParameterChanges(engine, &glockenspiel, 1, bypass);
    EXPECT_EQ(std::string(engine.instrumentLine, 16), "010 Glockenspiel");
    EXPECT_EQ(std::string(engine.lineTailPtr, 16), "010 Glockenspiel");
    // Jumping the window to its end shows what the scroll would finish on.
    engine.textWindowPos = engine.textWindowEnd;
    EXPECT_EQ(textLine(engine), "010 Glockenspiel");
}

// A bypass value of exactly 1.0 turns bypass on, stops reading the rest of the change list for
// this block and zeroes both frame counters.
TEST(ParameterChanges, BypassOnEndsTheListAndResetsFrameCounts) {
    DisplayEngine engine;
    bool bypass = false;
    engine.framesWritten = 9;
    engine.framesRead = 7;
    const std::vector<ParameterChange> changes = {{channelParameterId(0, 11), 0.0},
                                                  {kBypassParameterId, 1.0},
                                                  {channelParameterId(0, 7), 0.0}};
    block(engine, bypass, changes, {});
    EXPECT_TRUE(bypass);
    EXPECT_EQ(engine.channels[0].expression, 0); // before the bypass point
    EXPECT_EQ(engine.channels[0].volume, 100);   // after it: not read this block
    EXPECT_EQ(engine.framesWritten, 0);
    EXPECT_EQ(engine.framesRead, 0);

    // Staying on does not restart the frame stream.
    engine.framesWritten = 4;
    block(engine, bypass, {{kBypassParameterId, 1.0}}, {});
    EXPECT_EQ(engine.framesWritten, 4);

    // Anything but exactly 1.0 is off, and the list goes on.
    block(engine, bypass, {{kBypassParameterId, 0.999}, {channelParameterId(0, 7), 0.0}}, {});
    EXPECT_FALSE(bypass);
    // Switching bypass off also restarts the frame stream: framesWritten goes from 4 to 0.
    EXPECT_EQ(engine.framesWritten, 0);
    // Once bypass is off, the changes after it in the same list are applied.
    EXPECT_EQ(engine.channels[0].volume, 0);
}

TEST(ParameterChanges, EventsAreStillHandledWhileBypassed) {
    DisplayEngine engine;
    bool bypass = false;
    // The note at the block's end gets no decay after it, so its full velocity shows even while
    // bypassed.
    block(engine, bypass, {{kBypassParameterId, 1.0}}, {noteOn(2, 1.0f, kBlock)});
    EXPECT_TRUE(bypass);
    EXPECT_EQ(engine.partLevels[2], 1.0f);
}

TEST(NoteOn, VelocitiesAddUpToAFullLevel) {
    DisplayEngine engine;
    bool bypass = false;
    // The two velocities of 0.8 add to 1.6, and the level is capped at 1.0. Only channel 3 is
    // touched.
    block(engine, bypass, {}, {noteOn(3, 0.8f, kBlock), noteOn(3, 0.8f, kBlock)});
    EXPECT_EQ(engine.partLevels[3], 1.0f);
    EXPECT_EQ(engine.channelEventFlags[3], 1);
    for (int c = 0; c < kChannelCount; ++c) {
        if (c != 3) {
            EXPECT_EQ(engine.partLevels[c], 0.0f) << c;
        }
    }
}

// Levels fall linearly per sample and stop at zero, and a note adds its velocity to the level at
// its offset. Channel 0 runs out before sample 100, so it holds 0.5 and then falls for the 412
// samples left in the block.
TEST(NoteOn, LevelFallsUpToTheNoteThenAfterIt) {
    DisplayEngine engine;
    bool bypass = false;
    const float perSample = engine.levelDecayPerSample;
    engine.partLevels[0] = 0.001f; // runs out before the note: stops at 0
    engine.partLevels[1] = 0.5f;
    block(engine, bypass, {}, {noteOn(0, 0.5f, 100), noteOn(1, 0.25f, 100)});
    EXPECT_EQ(engine.partLevels[0], 0.5f - float(412) * perSample);
    const float beforeNote = 0.5f - float(100) * perSample;
    EXPECT_EQ(engine.partLevels[1], (beforeNote + 0.25f) - float(412) * perSample);
}

TEST(NoteOn, BadChannelsAndVelocitiesChangeNothing) {
    DisplayEngine engine;
    bool bypass = false;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A zero-sample block lets no decay blur the check that channels outside 0..15 and NaN or
    // negative velocities change nothing.
    block(engine, bypass, {},
          {noteOn(16, 1.0f, 0), noteOn(-1, 1.0f, 0), noteOn(1000000, 1.0f, 0), noteOn(4, nan, 0),
           noteOn(5, -3.0f, 0)},
          0);
    for (int c = 0; c < kChannelCount; ++c)
        EXPECT_EQ(engine.partLevels[c], 0.0f) << c;
    // An over-range velocity is capped at 1.0 rather than ignored.
    block(engine, bypass, {}, {noteOn(6, 7.0f, 0)}, 0);
    EXPECT_EQ(engine.partLevels[6], 1.0f);
}

// Gain 1.0 makes the bar follow the level itself. 42336 samples is 0.96 s at 44100 Hz. The bar is
// still up 4096 samples before that point and down at it, and the level itself reaches exactly
// zero within a further second.
TEST(NoteOn, FullLevelFallsToZeroInNinetySixHundredths) {
    DisplayEngine engine;
    bool bypass = false;
    engine.channels[0].gain = 1.0f;
    block(engine, bypass, {}, {noteOn(0, 1.0f, kBlock)});
    idle(engine, 42336 - 4096);
    EXPECT_GT(engine.partLevels[0], 0.0f);
    EXPECT_GT(capture(engine).bars[0], 0);
    idle(engine, 4096);
    EXPECT_EQ(capture(engine).bars[0], 0);
    EXPECT_GE(engine.partLevels[0], 0.0f);
    idle(engine, 44100);
    EXPECT_EQ(engine.partLevels[0], 0.0f);
}

// The level is kept without gain, so with volume 0 it stays near 1 after a block of decay while
// the bar, scaled by gain 0, stays at zero.
TEST(NoteOn, ZeroVolumeKeepsTheBarDownWhileTheLevelMoves) {
    DisplayEngine engine;
    bool bypass = false;
    block(engine, bypass, {{channelParameterId(5, 7), 0.0}}, {noteOn(5, 1.0f, 0)});
    EXPECT_GT(engine.partLevels[5], 0.9f);
    EXPECT_EQ(engine.channels[5].gain, 0.0f);
    EXPECT_EQ(capture(engine).bars[5], 0);
}

// Offset 5000 is held to 512, so channel 0 decays for the whole block before its zero-velocity
// note. Offset -70 is held to 0, so channel 1 decays for the whole block after it. Both end at the
// same level.
TEST(BlockStep, OffsetsOutsideTheBlockAreHeldToIt) {
    DisplayEngine engine;
    bool bypass = false;
    engine.partLevels[0] = 1.0f;
    engine.partLevels[1] = 1.0f;
    // A note beyond the block end must not make the level fall further than
    // the block lasts; a negative offset counts as the block start.
    block(engine, bypass, {}, {noteOn(0, 0.0f, 5000), noteOn(1, 0.0f, -70)});
    const float expected = 1.0f - float(kBlock) * engine.levelDecayPerSample;
    EXPECT_EQ(engine.partLevels[0], expected);
    EXPECT_EQ(engine.partLevels[1], expected);
}

// NaN rates stand for a bad sample rate. Exactly 0.5 after the note shows the earlier level had
// fallen to zero, not stayed NaN or high, and the mode-1 peak follows the new shown level of 0.5 ×
// gain.
TEST(BlockStep, BadSampleRateNeverLeavesALevelStuck) {
    DisplayEngine engine;
    engine.peakMode = 1;
    bool bypass = false;
    block(engine, bypass, {}, {noteOn(0, 1.0f, 0)});
    engine.levelDecayPerSample = std::numeric_limits<float>::quiet_NaN();
    engine.peakStepPerSample = std::numeric_limits<float>::quiet_NaN();
    engine.secondsPerSample = 1.0f;
    idle(engine, kBlock);
    setSampleRate(engine, 44100.0f);
    block(engine, bypass, {}, {noteOn(0, 0.5f, kBlock)});
    EXPECT_EQ(engine.partLevels[0], 0.5f);
    EXPECT_EQ(engine.peakLevels[0], 0.5f * engine.channels[0].gain);
}

// Change events take their turn by offset among the notes: the program at 100, the note at 150,
// then volume 0 at 200. The level keeps the note, and the volume still ends at zero.
TEST(BlockStep, ChangeEventsApplyAmongTheEvents) {
    DisplayEngine engine;
    bool bypass = false;
    const ParameterChange silence{channelParameterId(4, 7), 0.0};
    const ParameterChange gunShot{channelParameterId(0, 130), 1.0};
    EngineEvent first{EngineEventType::Change, 100, 0, 0.0f, nullptr, 0};
    first.change = &gunShot;
    EngineEvent second{EngineEventType::Change, 200, 0, 0.0f, nullptr, 0};
    second.change = &silence;
    block(engine, bypass, {}, {first, noteOn(4, 1.0f, 150), second});
    EXPECT_EQ(std::string(engine.instrumentLine, 16), "128 Gun Shot    ");
    EXPECT_EQ(engine.channels[4].volume, 0);
    EXPECT_GT(engine.partLevels[4], 0.9f);
    EXPECT_EQ(engine.channelEventFlags[4], 1);
}

// The same message is read by the decoder the engine's sysexFormat selects. Format 1 holds the
// text with A in column 8, while format 0 leaves the instrument line.
TEST(BlockStep, SysexGoesToTheDecoderOfTheFormat) {
    const Bytes message = hexBytes("F0 43 10 4C 06 00 00 41 F7");
    for (int format = 0; format < 2; ++format) {
        DisplayEngine engine;
        engine.sysexFormat = SysexFormat(format);
        bool bypass = false;
        block(engine, bypass, {}, {sysex(message, 30)});
        if (format == 1) {
            EXPECT_EQ(engine.textMode, TextMode::Hold);
            EXPECT_EQ(textLine(engine), "        A       ");
        } else {
            EXPECT_EQ(engine.textMode,
                      TextMode::InstrumentLine); // eight bytes mean nothing in R-Format
        }
    }
}

// A lone F0, a null pointer with a size, and a zero size are all dropped, so no page is shown and
// the text mode keeps its default.
TEST(BlockStep, EmptyAndMissingSysexDataIsIgnored) {
    DisplayEngine engine;
    bool bypass = false;
    const Bytes onlyF0 = {0xF0};
    EngineEvent nullBytes = sysex(onlyF0);
    nullBytes.bytes = nullptr;
    nullBytes.size = 40;
    EngineEvent empty = sysex(onlyF0);
    empty.size = 0;
    block(engine, bypass, {}, {sysex(onlyF0), nullBytes, empty});
    EXPECT_EQ(engine.shownPage, -1);
    EXPECT_EQ(engine.textMode, TextMode::InstrumentLine);
}

// Without any lists, the block still decays levels and runs the page timer, whose 0.001 s is gone
// well within 512 samples.
TEST(BlockStep, BlockWithoutListsStillRunsTheClocks) {
    DisplayEngine engine;
    engine.partLevels[8] = 0.5f;
    engine.shownPage = 2;
    engine.pageTimer = 0.001f;
    idle(engine, kBlock);
    EXPECT_LT(engine.partLevels[8], 0.5f);
    EXPECT_EQ(engine.shownPage, -1);
}

// One dot-page message for page index 0, as the host delivers it.
Bytes wholePageMessage(uint8_t dots) {
    // The host delivers the whole message with its leading F0, and all 64 data bytes carry the
    // same value.
    Bytes message = {0xF0};
    for (uint8_t byte : rolandDisplay(0x01, 0x00, Bytes(64, dots)))
        message.push_back(byte);
    return message;
}

TEST(PageTimer, PageStaysForTheDisplayTimeAcrossBlocks) {
    DisplayEngine engine;
    setDisplayTimeIndex(engine, 1); // 0.48 s = 21168 samples
    bool bypass = false;
    const Bytes page = wholePageMessage(0x1F);
    block(engine, bypass, {}, {sysex(page, 400)});
    EXPECT_EQ(engine.shownPage, 0);
    // Shown from sample 400 on: 21168 samples end inside block 42 (0-based),
    // one block later than if the page had been timed from the block start.
    idle(engine, 41 * kBlock);
    // After blocks 0 to 41 the page is still shown, and block 42 hides it.
    EXPECT_EQ(engine.shownPage, 0);
    idle(engine, kBlock);
    EXPECT_EQ(engine.shownPage, -1);
}

// With display time 0, the page is hidden again by the end of its block, but the bit for page 0
// stays in pagesChanged so the next frame still reports the change.
TEST(PageTimer, ZeroDisplayTimeShowsAPageForTheRestOfItsBlockOnly) {
    DisplayEngine engine;
    setDisplayTimeIndex(engine, 0);
    bool bypass = false;
    const Bytes page = wholePageMessage(0x1F);
    block(engine, bypass, {}, {sysex(page, 100)});
    EXPECT_EQ(engine.shownPage, -1);
    EXPECT_EQ(engine.pagesChanged, 1u);
}

// The 20-character text is longer than the 16-character window, so it scrolls. The first step is
// 0.27 s away, which is 11907 samples, and 112 of them pass in the first block after offset 400.
TEST(TextTimer, TextMessageInsideABlockIsTimedFromItsOffset) {
    DisplayEngine engine;
    bool bypass = false;
    Bytes message = {0xF0};
    for (uint8_t byte : rolandDisplay(0x00, 0x00, textBytes("0123456789ABCDEFGHIJ")))
        message.push_back(byte);
    block(engine, bypass, {}, {sysex(message, 400)});
    EXPECT_EQ(engine.textMode, TextMode::Scroll);
    EXPECT_EQ(engine.textTimer, 0.27f - float(kBlock - 400) * engine.secondsPerSample);
    idle(engine, 11907 - 112 - 300); // 300 samples before the first step
    EXPECT_EQ(engine.textWindowPos, 0);
    idle(engine, 600);
    EXPECT_EQ(engine.textWindowPos, 1);
}

// The shown level of a channel with the default gain.
float shownLevel(const DisplayEngine& engine, int c) {
    return engine.partLevels[c] * engine.channels[c].gain;
}

// Velocity 0.635 × 0.787 gives a shown level near 0.5. Mode 1 sets the mark to it, holds it, then
// lowers it by peakStepPerSample each sample.
TEST(Peaks, HoldThenFall) {
    DisplayEngine engine;
    engine.peakMode = 1;
    bool bypass = false;
    block(engine, bypass, {}, {noteOn(0, 0.635f, 0)});
    const float mark = shownLevel(engine, 0);
    EXPECT_NEAR(mark, 0.5f, 0.01f);
    EXPECT_EQ(engine.peakLevels[0], mark);
    // 0.72 s is 62.02 blocks: the mark holds through block 62.
    idle(engine, 61 * kBlock);
    EXPECT_EQ(engine.peakLevels[0], mark);
    EXPECT_LT(shownLevel(engine, 0), mark);
    idle(engine, kBlock);
    EXPECT_EQ(engine.peakLevels[0], mark - float(kBlock) * engine.peakStepPerSample);
    EXPECT_EQ(engine.peakHoldTimers[0], 0.0f);
    // Rows are the level × 15 rounded down, so a mark just under 0.5 lands on row 7.
    EXPECT_EQ(capture(engine).peaks[0], 7);

    // A note above the falling mark lifts it and restarts the hold.
    block(engine, bypass, {}, {noteOn(0, 1.0f, 0)});
    // The new shown level of about 0.787 is above the falling mark, so the mark jumps up and the
    // hold timer starts again near 0.72 s.
    const float high = shownLevel(engine, 0);
    EXPECT_EQ(engine.peakLevels[0], high);
    EXPECT_GT(engine.peakHoldTimers[0], 0.7f);
    idle(engine, 4 * 44100);
    EXPECT_EQ(engine.peakLevels[0], 0.0f);
}

// Mode 2 holds the mark for the same time, then drops it to zero at once instead of lowering it.
TEST(Peaks, HoldThenClear) {
    DisplayEngine engine;
    engine.peakMode = 2;
    bool bypass = false;
    block(engine, bypass, {}, {noteOn(0, 0.635f, 0)});
    const float mark = shownLevel(engine, 0);
    idle(engine, 61 * kBlock);
    EXPECT_EQ(engine.peakLevels[0], mark);
    idle(engine, kBlock);
    EXPECT_EQ(engine.peakLevels[0], 0.0f);
}

// In mode 3 an event pulls the mark down to the shown level, provided that level is above 0.1. The
// mark then holds, and afterwards rises toward the 1.2 cap.
TEST(Peaks, JumpOnEventThenRise) {
    DisplayEngine engine;
    engine.peakMode = 3;
    for (int c = 0; c < kChannelCount; ++c)
        engine.peakLevels[c] = 1.2f; // as a switch to this mode leaves them
    const DisplayFrame start = capture(engine);
    for (int c = 0; c < kChannelCount; ++c)
        EXPECT_EQ(start.peaks[c], 0) << c; // 18 rows: above the top, not drawn

    bool bypass = false;
    // Channel 1's shown level stays at 0.1 or below: no mark.
    block(engine, bypass, {}, {noteOn(0, 0.635f, 0), noteOn(1, 0.1f, 0)});
    const float mark = shownLevel(engine, 0);
    EXPECT_EQ(engine.peakLevels[0], mark);
    EXPECT_EQ(engine.peakLevels[1], 1.2f);
    // This mode clears the channel's event flag in the block, unlike mode 0 below, where it stays
    // 1.
    EXPECT_EQ(engine.channelEventFlags[0], 0);
    EXPECT_EQ(capture(engine).peaks[0], 7);

    // Without a new event the mark holds, then rises to the cap.
    idle(engine, 61 * kBlock);
    EXPECT_EQ(engine.peakLevels[0], mark);
    idle(engine, kBlock);
    EXPECT_EQ(engine.peakLevels[0], mark + float(kBlock) * engine.peakStepPerSample);
    idle(engine, 3 * 44100);
    EXPECT_EQ(engine.peakLevels[0], 1.2f);

    // A volume change also counts as an event.
    engine.partLevels[2] = 1.0f;
    // With volume 1.0 the gain becomes 1, so the mark drops to just under the full level.
    block(engine, bypass, {{channelParameterId(2, 7), 1.0}}, {});
    EXPECT_LT(engine.peakLevels[2], 1.0f);
    EXPECT_GT(engine.peakLevels[2], 0.9f);
}

// Mode 0 neither moves nor draws marks, even though peakLevels[3] holds 0.5.
TEST(Peaks, ModeZeroLeavesMarksAlone) {
    DisplayEngine engine;
    engine.peakLevels[3] = 0.5f;
    bool bypass = false;
    block(engine, bypass, {}, {noteOn(3, 1.0f, 0)});
    EXPECT_EQ(engine.peakLevels[3], 0.5f);
    EXPECT_EQ(engine.channelEventFlags[3], 1);
    EXPECT_EQ(capture(engine).peaks[3], 0);
}

// A closed editor gets no frame, and pagesChanged is kept for the first frame once the editor
// opens.
TEST(FrameCapture, NothingWhileTheEditorIsClosed) {
    DisplayEngine engine;
    engine.pagesChanged = 3;
    captureDisplayFrame(engine);
    EXPECT_EQ(engine.framesWritten, 0);
    EXPECT_EQ(engine.pagesChanged, 3u);
    EXPECT_EQ(engine.frameRing[0].text[0], '-');
}

TEST(FrameCapture, BarsPeaksAndText) {
    DisplayEngine engine;
    engine.peakMode = 1;
    engine.partLevels[0] = 1.0f;
    engine.channels[0].gain = 1.0f;
    engine.partLevels[1] = 1.0f; // default gain: 11.8 rows
    engine.peakLevels[0] = 1.0f;
    engine.peakLevels[1] = 0.5f;
    engine.peakLevels[2] = 1.2f;
    engine.textWindowPos = 1;
    const DisplayFrame frame = capture(engine);
    EXPECT_EQ(frame.shownPage, -1);
    EXPECT_EQ(frame.bars[0], 15);
    EXPECT_EQ(frame.bars[1], 11);
    EXPECT_EQ(frame.bars[2], 0);
    EXPECT_EQ(frame.peaks[0], 15);
    EXPECT_EQ(frame.peaks[1], 7);
    EXPECT_EQ(frame.peaks[2], 0);
    EXPECT_EQ(std::string(frame.text, 16), "01 Piano 1     <");
}

// A frame that carries a shown page copies its 16 rows and leaves the slot's bars and peaks as
// they were.
TEST(FrameCapture, ShownPageCarriesRowsAndKeepsTheSlotsBars) {
    DisplayEngine engine;
    engine.frameRing[0].bars[4] = 9;
    engine.frameRing[0].peaks[4] = 3;
    engine.shownPage = 6;
    for (int r = 0; r < kPageRows; ++r)
        engine.dotPages[6][r] = uint32_t(0x100 + r);
    const DisplayFrame frame = capture(engine);
    EXPECT_EQ(frame.shownPage, 6);
    for (int r = 0; r < kPageRows; ++r)
        EXPECT_EQ(frame.rows[r], uint32_t(0x100 + r));
    EXPECT_EQ(frame.bars[4], 9);
    EXPECT_EQ(frame.peaks[4], 3);
}

// Out-of-range state falls back to defaults: page 10 to no page, window 1000 to the line's start,
// and a NaN level or infinite peak to row 0.
TEST(FrameCapture, OutOfRangeStateNeverIndexesOutside) {
    DisplayEngine engine;
    engine.shownPage = 10;
    engine.textWindowPos = 1000;
    engine.partLevels[0] = std::numeric_limits<float>::quiet_NaN();
    engine.peakMode = 1;
    engine.peakLevels[0] = std::numeric_limits<float>::infinity();
    const DisplayFrame frame = capture(engine);
    EXPECT_EQ(frame.shownPage, -1);
    EXPECT_EQ(frame.bars[0], 0);
    EXPECT_EQ(frame.peaks[0], 0);
    EXPECT_EQ(std::string(frame.text, 16), "001 Piano 1     ");
}

TEST(FrameCapture, ChangedEditPageReencodesThePageMessage) {
    DisplayEngine engine;
    engine.editPage = 2;
    bool bypass = false;
    Bytes page3 = {0xF0};
    for (uint8_t byte : rolandDisplay(0x02, 0x00, Bytes(64, 0x1F)))
        page3.push_back(byte);
    Bytes page4 = page3;
    // With byte 7 changed, the message lands on page 3, as bit 1u << 3 in pagesChanged shows, not
    // on edit page 2.
    page4[7] = 0x40;

    block(engine, bypass, {}, {sysex(page4)});
    // Capturing moves the page bits into the frame and clears them in the engine.
    EXPECT_EQ(capture(engine).pagesChanged, 1u << 3);
    EXPECT_EQ(engine.pagesChanged, 0u);
    // Page 4 is not the edit page: the default text stays.
    EXPECT_STREQ(engine.pageMessageHex, engine.textMessageHex);

    // A message for the edit page makes the capture re-encode pageMessage and its hex text from
    // that page.
    block(engine, bypass, {}, {sysex(page3)});
    capture(engine);
    EXPECT_EQ(std::string(engine.pageMessageHex).substr(0, 23), "F0 41 10 45 12 10 02 00");
    EXPECT_EQ(engine.pageMessage[8], 0x1F);
}

// 64 captures fill slots 0 to 63, so the 65th overwrites slot 0, while slot 1 still holds the
// older frame.
TEST(FrameCapture, RingWrapsAfterSixtyFourFrames) {
    DisplayEngine engine;
    engine.editorOpen = true;
    for (int i = 0; i < 64; ++i)
        captureDisplayFrame(engine);
    engine.shownPage = 1;
    engine.dotPages[1][0] = 0xABCD;
    captureDisplayFrame(engine);
    EXPECT_EQ(engine.framesWritten, 65);
    EXPECT_EQ(engine.frameRing[0].shownPage, 1);
    EXPECT_EQ(engine.frameRing[0].rows[0], 0xABCDu);
    EXPECT_EQ(engine.frameRing[1].shownPage, -1);
}

} // namespace
} // namespace lumipane
