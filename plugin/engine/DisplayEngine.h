#pragma once
// The complete state of one emulated module LCD: settings, dot pages, the two
// editable display messages, per-channel MIDI state, the text strip, the clocks
// and the frame ring that carries LCD pictures to the editor.
//
// A plain record of fixed-size fields. One per plug-in instance; the processor
// creates and destroys it. Operations on it live in the other files of this
// folder as free functions.

#include <bit>
#include <cstdint>

namespace lumipane {

inline constexpr int kChannelCount = 16;
inline constexpr int kPageCount = 10;
inline constexpr int kPageRows = 16;
inline constexpr int kTextLineLength = 16;
inline constexpr int kTextBufferSize = 50;
// instrumentLine (16) + stripSeparator (1) + textBuffer (50).
inline constexpr int kStripLength = kTextLineLength + 1 + kTextBufferSize;
inline constexpr int kStripTextStart = kTextLineLength + 1;
inline constexpr int kMessageTextSize = 33;
inline constexpr int kTextMessageSize = 42;
inline constexpr int kTextMessageHexSize = 128;
inline constexpr int kPageMessageSize = 74;
inline constexpr int kPageMessageHexSize = 222;
inline constexpr int kDefaultFrameRingSize = 64;

// Screen codes of the editor (uiScreen).
inline constexpr int32_t kScreenMain = 16;
inline constexpr int32_t kScreenMenu = 32;
inline constexpr int32_t kScreenEditor = 64;
inline constexpr int32_t kScreenCredit = 128;

// The display-message family the module speaks: Roland GS style (R-Format) or
// Yamaha XG style (Y-Format). The saved record holds its value as a byte.
enum class SysexFormat : int32_t { RFormat = 0, YFormat = 1 };

constexpr SysexFormat otherFormat(SysexFormat format) {
    return format == SysexFormat::RFormat ? SysexFormat::YFormat : SysexFormat::RFormat;
}

// What the text line shows: the instrument of the last program change, a display
// text held in place, or a display text scrolling through.
enum class TextMode : int32_t { InstrumentLine = 0, Hold = 1, Scroll = 3 };

// 0.48 s as stored by the original hardware tables: one unit above 0.48f.
inline constexpr float kDisplayTimeStep = std::bit_cast<float>(0x3EF5C290u);
// 0.96 s level fall time, likewise one unit above 0.96f.
inline constexpr float kLevelFallTime = std::bit_cast<float>(0x3F75C290u);
inline constexpr float kPeakMoveTime = 2.88f;
inline constexpr float kPeakHoldTime = 0.72f;
inline constexpr float kPeakTriggerLevel = 0.1f;
inline constexpr float kPeakRisingCap = 1.2f;
inline constexpr float kScrollStepTime = 0.27f;
inline constexpr float kBarScale = 15.0f;
inline constexpr float kGainDivisor = 16129.0f; // 127 x 127
inline constexpr float kDefaultSampleRate = 44100.0f;

struct ChannelState {
    int32_t program = 0;
    int32_t volume = 100;
    int32_t expression = 127;
    // volume x expression / 16129 in float: bits 3F499326H for the defaults.
    float gain = float(100 * 127) / kGainDivisor;
};

// One LCD picture as the editor draws it.
struct DisplayFrame {
    int32_t shownPage = -1; // -1: bars and peaks valid; 0..9: rows valid
    uint32_t pagesChanged = 0;
    char text[kTextLineLength] = {'-', '-', '-'}; // no terminating NUL
    uint32_t rows[kPageRows] = {};
    int32_t bars[kChannelCount] = {};
    int32_t peaks[kChannelCount] = {}; // 0 = no mark
};

struct DisplayEngine {
    DisplayEngine();
    ~DisplayEngine();
    DisplayEngine(const DisplayEngine&) = delete;
    DisplayEngine& operator=(const DisplayEngine&) = delete;

    uint8_t textMessage[kTextMessageSize];
    char textMessageHex[kTextMessageHexSize];
    char messageText[kMessageTextSize];
    int32_t uiScreen;
    int32_t uiSubScreen;
    char pageMessageHex[kPageMessageHexSize];
    uint8_t pageMessage[kPageMessageSize];
    DisplayFrame* frameRing;
    int32_t frameRingSize;
    int32_t frameRingMask;
    int32_t framesWritten;
    int32_t framesRead;
    bool editorOpen;
    SysexFormat sysexFormat;
    int8_t deviceId; // -1 = any ("Thuru")
    int32_t lcdColor;
    int32_t lcdContrast;
    int32_t displayTimeIndex;
    int32_t levelMeterOn;
    int32_t levelMeterType;
    int32_t peakMode;
    int32_t editPage;
    uint32_t dotPages[kPageCount][kPageRows]; // bit 15 = leftmost column, row 0 = top
    float sampleRate;
    ChannelState channels[kChannelCount];
    float partLevels[kChannelCount];
    float peakLevels[kChannelCount];
    int32_t shownPage; // -1 = level bars
    uint32_t pagesChanged;
    // The text strip: instrumentLine, stripSeparator and textBuffer read as one
    // sequence of kStripLength characters (use stripChar to index it).
    char instrumentLine[kTextLineLength];
    char stripSeparator;
    char textBuffer[kTextBufferSize];
    char* textBufferPtr; // always textBuffer
    char* lineTailPtr;   // instrumentLine, or its copy at the end of a scrolling text
    int32_t textWindowPos;
    int32_t textWindowEnd;
    TextMode textMode;
    float secondsPerSample;
    float levelDecayPerSample;
    float peakStepPerSample;
    float peakHoldTimers[kChannelCount];
    uint8_t channelEventFlags[kChannelCount];
    float pageDisplayTime;
    float pageTimer;
    float textDisplayTime;
    float textTimer;
    int32_t levelTimerPos;
    int32_t pageTimerPos;
    int32_t textTimerPos;
};

// Puts every field back to its default in place: the record keeps its address and its
// frame ring (emptied), so a reader that holds the address still finds a valid record.
void resetEngine(DisplayEngine& engine);

// Character at strip index 0..kStripLength-1; out-of-range indexes read as NUL.
char stripChar(const DisplayEngine& engine, int32_t index);

// Sets sampleRate and re-derives the three per-sample factors.
void setSampleRate(DisplayEngine& engine, float sampleRate);

// Sets displayTimeIndex and both display times (index x 0.48 s).
void setDisplayTimeIndex(DisplayEngine& engine, int32_t index);

} // namespace lumipane
