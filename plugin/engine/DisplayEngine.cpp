/*
 * Sets up and restores the display record and derives its timing values. The constructor leaves
 * frameRing null, so the shared reset allocates the ring on its first run. Later resets refill the
 * existing ring instead, keeping the record's and the ring's addresses. stripChar reads
 * instrumentLine, the separator and textBuffer as one 67-character strip. setSampleRate and
 * setDisplayTimeIndex turn their settings into per-sample rates and display durations.
 */
#include "DisplayEngine.h"

#include <algorithm>
#include <cstring>

#include "InstrumentNames.h"

namespace lumipane {

namespace {

constexpr uint8_t kDefaultTextMessage[] = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00,
                                           0x00, 0x49, 0x6E, 0x70, 0x75, 0x74, 0x20,
                                           0x54, 0x65, 0x78, 0x74, 0x1B, 0xF7};
constexpr char kDefaultTextMessageHex[] =
    "F0 41 10 45 12 10 00 00 49 6E 70 75 74 20 54 65 78 74 1B F7";
constexpr char kDefaultMessageText[] = "Input Text";

} // namespace

// frameRing must be null before resetEngine runs, since resetEngine allocates the ring only when
// it finds none.
DisplayEngine::DisplayEngine() : frameRing(nullptr) {
    resetEngine(*this);
}

void resetEngine(DisplayEngine& e) {
    std::memset(e.textMessage, 0, sizeof e.textMessage);
    // The default needs 20 of the 42 bytes; the memset before it leaves every later byte zero.
    std::memcpy(e.textMessage, kDefaultTextMessage, sizeof kDefaultTextMessage);
    std::memset(e.textMessageHex, 0, sizeof e.textMessageHex);
    // The size minus one leaves out the literal's NUL; the earlier memset supplies the terminator.
    std::memcpy(e.textMessageHex, kDefaultTextMessageHex, sizeof kDefaultTextMessageHex - 1);
    std::memset(e.messageText, 0, sizeof e.messageText);
    std::memcpy(e.messageText, kDefaultMessageText, sizeof kDefaultMessageText - 1);
    e.uiScreen = kScreenMain;
    e.uiSubScreen = 0;
    // The default page hex text is the default text message's, not an encoded page.
    std::memset(e.pageMessageHex, 0, sizeof e.pageMessageHex);
    std::memcpy(e.pageMessageHex, kDefaultTextMessageHex, sizeof kDefaultTextMessageHex - 1);
    std::memset(e.pageMessage, 0, sizeof e.pageMessage);
    // A record reset in place keeps its ring (an editor may be reading its address).
    if (!e.frameRing)
        e.frameRing = new DisplayFrame[kDefaultFrameRingSize];
    else
        std::fill(e.frameRing, e.frameRing + kDefaultFrameRingSize, DisplayFrame{});
    e.frameRingSize = kDefaultFrameRingSize;
    // The mask works because 64 is a power of two: frame 70 lands in slot 70 & 63 = 6.
    e.frameRingMask = kDefaultFrameRingSize - 1;
    e.framesWritten = 0;
    e.framesRead = 0;
    e.editorOpen = false;
    e.sysexFormat = SysexFormat::RFormat;
    e.deviceId = 16;
    e.lcdColor = 0;
    e.lcdContrast = 12;
    e.levelMeterOn = 1;
    e.levelMeterType = 0;
    e.peakMode = 0;
    e.editPage = 0;
    std::memset(e.dotPages, 0, sizeof e.dotPages);
    for (ChannelState& channel : e.channels)
        channel = ChannelState{};
    std::memset(e.partLevels, 0, sizeof e.partLevels);
    std::memset(e.peakLevels, 0, sizeof e.peakLevels);
    e.shownPage = -1;
    e.pagesChanged = 0;
    // Copies exactly 16 characters with no NUL, as the strip expects.
    std::memcpy(e.instrumentLine, instrumentName(0), kTextLineLength);
    e.stripSeparator = '<';
    std::memset(e.textBuffer, 0, sizeof e.textBuffer);
    // Both pointers aim into this record's own arrays, so a reset re-aims them.
    e.textBufferPtr = e.textBuffer;
    e.lineTailPtr = e.instrumentLine;
    e.textWindowPos = 0;
    e.textWindowEnd = 0;
    e.textMode = TextMode::InstrumentLine;
    std::memset(e.peakHoldTimers, 0, sizeof e.peakHoldTimers);
    std::memset(e.channelEventFlags, 0, sizeof e.channelEventFlags);
    e.pageTimer = 0.0f;
    e.textTimer = 0.0f;
    e.levelTimerPos = 0;
    e.pageTimerPos = 0;
    e.textTimerPos = 0;
    setSampleRate(e, kDefaultSampleRate);
    // Index 7 gives 7 × 0.48 = 3.36 s for both the page and the text display times.
    setDisplayTimeIndex(e, 7);
}

DisplayEngine::~DisplayEngine() {
    delete[] frameRing;
}

char stripChar(const DisplayEngine& engine, int32_t index) {
    // Strip index 16 returns the separator, and index 20 returns textBuffer[3].
    if (index < 0 || index >= kStripLength)
        return '\0';
    if (index < kTextLineLength)
        return engine.instrumentLine[index];
    if (index == kTextLineLength)
        return engine.stripSeparator;
    return engine.textBuffer[index - kStripTextStart];
}

void setSampleRate(DisplayEngine& engine, float sampleRate) {
    engine.sampleRate = sampleRate;
    engine.secondsPerSample = 1.0f / sampleRate;
    // At 44100 Hz a full level drops by about 2.36e-5 per sample and reaches zero after about 0.96
    // s.
    engine.levelDecayPerSample = 1.0f / (sampleRate * kLevelFallTime);
    engine.peakStepPerSample = 1.0f / (sampleRate * kPeakMoveTime);
}

void setDisplayTimeIndex(DisplayEngine& engine, int32_t index) {
    engine.displayTimeIndex = index;
    const float seconds = float(index) * kDisplayTimeStep;
    engine.pageDisplayTime = seconds;
    engine.textDisplayTime = seconds;
}

} // namespace lumipane
