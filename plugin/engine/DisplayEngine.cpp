#include "DisplayEngine.h"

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

DisplayEngine::DisplayEngine() {
    std::memset(textMessage, 0, sizeof textMessage);
    std::memcpy(textMessage, kDefaultTextMessage, sizeof kDefaultTextMessage);
    std::memset(textMessageHex, 0, sizeof textMessageHex);
    std::memcpy(textMessageHex, kDefaultTextMessageHex, sizeof kDefaultTextMessageHex - 1);
    std::memset(messageText, 0, sizeof messageText);
    std::memcpy(messageText, kDefaultMessageText, sizeof kDefaultMessageText - 1);
    uiScreen = kScreenMain;
    uiSubScreen = 0;
    // The default page hex text is the default text message's, not an encoded page.
    std::memset(pageMessageHex, 0, sizeof pageMessageHex);
    std::memcpy(pageMessageHex, kDefaultTextMessageHex, sizeof kDefaultTextMessageHex - 1);
    std::memset(pageMessage, 0, sizeof pageMessage);
    frameRingSize = kDefaultFrameRingSize;
    frameRingMask = kDefaultFrameRingSize - 1;
    frameRing = new DisplayFrame[kDefaultFrameRingSize];
    framesWritten = 0;
    framesRead = 0;
    editorOpen = false;
    sysexFormat = 0;
    deviceId = 16;
    lcdColor = 0;
    lcdContrast = 12;
    levelMeterOn = 1;
    levelMeterType = 0;
    peakMode = 0;
    editPage = 0;
    std::memset(dotPages, 0, sizeof dotPages);
    for (ChannelState& channel : channels)
        channel = ChannelState{};
    std::memset(partLevels, 0, sizeof partLevels);
    std::memset(peakLevels, 0, sizeof peakLevels);
    shownPage = -1;
    pagesChanged = 0;
    std::memcpy(instrumentLine, instrumentName(0), kTextLineLength);
    stripSeparator = '<';
    std::memset(textBuffer, 0, sizeof textBuffer);
    textBufferPtr = textBuffer;
    lineTailPtr = instrumentLine;
    textWindowPos = 0;
    textWindowEnd = 0;
    textMode = 0;
    std::memset(peakHoldTimers, 0, sizeof peakHoldTimers);
    std::memset(channelEventFlags, 0, sizeof channelEventFlags);
    pageTimer = 0.0f;
    textTimer = 0.0f;
    levelTimerPos = 0;
    pageTimerPos = 0;
    textTimerPos = 0;
    setSampleRate(*this, kDefaultSampleRate);
    setDisplayTimeIndex(*this, 7);
}

DisplayEngine::~DisplayEngine() {
    delete[] frameRing;
}

char stripChar(const DisplayEngine& engine, int32_t index) {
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
