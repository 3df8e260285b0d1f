#include "Commands.h"

#include <cmath>
#include <limits>

#include "Clipboard.h"
#include "LcdColors.h"
#include "SysexCodec.h"

namespace lumipane {

namespace {

constexpr uint32_t kRowMask = 0xFFFF;

// Float-to-integer conversion toward zero that saturates instead of invoking
// undefined behaviour when a host sends a value far outside 0..1 (or NaN).
int32_t truncateToInt(float value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483520.0f) // largest float below 2^31
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t holdWithinPages(int32_t page) {
    if (page < 0)
        return 0;
    if (page > kPageCount - 1)
        return kPageCount - 1;
    return page;
}

// Rows of the page being edited, or null when editPage names no page (it is
// always 0..9 after a command or a restore; this only keeps a stray value
// from indexing outside dotPages).
uint32_t* editPageRows(DisplayEngine& engine) {
    if (engine.editPage < 0 || engine.editPage >= kPageCount)
        return nullptr;
    return engine.dotPages[engine.editPage];
}

void reencodePage(DisplayEngine& engine) {
    if (engine.editorOpen)
        encodePageMessage(engine);
}

template <typename RowFunction> void transformRows(DisplayEngine& engine, RowFunction change) {
    if (uint32_t* rows = editPageRows(engine)) {
        for (int row = 0; row < kPageRows; ++row)
            rows[row] = change(rows[row] & kRowMask) & kRowMask;
    }
    reencodePage(engine);
}

uint32_t reverseRowBits(uint32_t row) {
    uint32_t reversed = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (row & (1u << bit))
            reversed |= 1u << (15 - bit);
    }
    return reversed;
}

int32_t nextEditPage(const DisplayEngine& engine) {
    if (engine.sysexFormat != 0)
        return 0;
    const int32_t next = engine.editPage + 1;
    if (next > kPageCount - 1)
        return 0;
    if (next < 0)
        return kPageCount - 1;
    return next;
}

// One entry per listed item of the groups that ignore unlisted items.
struct CommandEntry {
    int32_t tag;
    void (*apply)(DisplayEngine& engine, Clipboard& clipboard, float value);
};

const CommandEntry commandTable[] = {
    {kTagDisplayTime,
     [](DisplayEngine& e, Clipboard&, float) {
         setDisplayTimeIndex(e, (e.displayTimeIndex + 1) & (kDisplayTimeCount - 1));
     }},
    {kTagLcdContrast, [](DisplayEngine& e, Clipboard&,
                         float) { e.lcdContrast = (e.lcdContrast + 1) & (kContrastCount - 1); }},
    {kTagLcdColor, [](DisplayEngine& e, Clipboard&,
                      float) { e.lcdColor = (e.lcdColor + 1) & (kLcdColorCount - 1); }},
    {kTagDeviceId,
     [](DisplayEngine& e, Clipboard&, float) { setDeviceId(e, int8_t(e.deviceId + 1)); }},
    {kTagBarAnimation,
     [](DisplayEngine& e, Clipboard&, float) { e.levelMeterOn = (e.levelMeterOn - 1) & 1; }},
    {kTagBarDisplayType,
     [](DisplayEngine& e, Clipboard&, float) {
         e.levelMeterType = (e.levelMeterType + 1) & (kLevelMeterTypeCount - 1);
     }},
    {kTagPeakHoldType, [](DisplayEngine& e, Clipboard&,
                          float) { setPeakMode(e, (e.peakMode + 1) & (kPeakModeCount - 1)); }},
    {kTagSysexFormat,
     [](DisplayEngine& e, Clipboard&, float) {
         e.sysexFormat = (e.sysexFormat - 1) & 1;
         setDeviceId(e, e.deviceId);
     }},
    {kTagCopyTextMessage, [](DisplayEngine& e, Clipboard& c, float) { copyTextMessage(e, c); }},
    {kTagPasteTextMessage, [](DisplayEngine& e, Clipboard& c, float) { pasteTextMessage(e, c); }},
    {kTagScrollLeft,
     [](DisplayEngine& e, Clipboard&, float) {
         transformRows(e, [](uint32_t r) { return (r << 1) | (r >> 15); });
     }},
    {kTagScrollRight,
     [](DisplayEngine& e, Clipboard&, float) {
         transformRows(e, [](uint32_t r) { return (r >> 1) | (r << 15); });
     }},
    {kTagScrollUp, [](DisplayEngine& e, Clipboard&, float) { rotatePageRows(e, -1); }},
    {kTagScrollDown, [](DisplayEngine& e, Clipboard&, float) { rotatePageRows(e, +1); }},
    {kTagMirror, [](DisplayEngine& e, Clipboard&, float) { transformRows(e, reverseRowBits); }},
    {kTagFlip,
     [](DisplayEngine& e, Clipboard&, float) {
         if (uint32_t* rows = editPageRows(e)) {
             for (int row = 0; row < kPageRows / 2; ++row) {
                 const uint32_t top = rows[row];
                 rows[row] = rows[kPageRows - 1 - row];
                 rows[kPageRows - 1 - row] = top;
             }
         }
         reencodePage(e);
     }},
    {kTagInvert,
     [](DisplayEngine& e, Clipboard&, float) { transformRows(e, [](uint32_t r) { return ~r; }); }},
    {kTagClear,
     [](DisplayEngine& e, Clipboard&, float) { transformRows(e, [](uint32_t) { return 0u; }); }},
    {kTagNextPage,
     [](DisplayEngine& e, Clipboard&, float) {
         e.editPage = nextEditPage(e);
         reencodePage(e);
     }},
    {kTagCopyPageMessage, [](DisplayEngine& e, Clipboard& c, float) { copyPageMessage(e, c); }},
    {kTagPastePageMessage, [](DisplayEngine& e, Clipboard& c, float) { pastePageMessage(e, c); }},
    {kTagShowCredit,
     [](DisplayEngine& e, Clipboard&, float) {
         e.uiSubScreen = 0;
         e.uiScreen = kScreenCredit;
     }},
    {kTagShowMain,
     [](DisplayEngine& e, Clipboard&, float value) {
         e.uiSubScreen = truncateToInt(value * 15.0f);
         e.uiScreen = kScreenMain;
     }},
    {kTagShowMenu,
     [](DisplayEngine& e, Clipboard&, float value) {
         e.uiSubScreen = truncateToInt(value * 15.0f);
         e.uiScreen = kScreenMenu;
     }},
    {kTagShowEditor,
     [](DisplayEngine& e, Clipboard&, float value) {
         e.uiSubScreen = truncateToInt(value * 15.0f);
         if (e.sysexFormat != 0)
             e.editPage = 0;
         else if (e.uiScreen == kScreenEditor)
             e.editPage = nextEditPage(e);
         else
             e.editPage = holdWithinPages(e.editPage);
         reencodePage(e);
         e.uiScreen = kScreenEditor;
     }},
    {kTagShowEditorPage,
     [](DisplayEngine& e, Clipboard&, float value) {
         e.uiSubScreen = 0;
         e.editPage = e.sysexFormat != 0 ? 0 : holdWithinPages(truncateToInt(value * 9.0f));
         reencodePage(e);
         e.uiScreen = kScreenEditor;
     }},
};

constexpr int32_t kGroupDot = 0x3100;
constexpr int32_t kGroupScreen = 0x8000;

} // namespace

bool isClipboardCommand(int32_t tag) {
    const int32_t command = tag & 0xFFFF;
    return command == kTagCopyTextMessage || command == kTagPasteTextMessage ||
           command == kTagCopyPageMessage || command == kTagPastePageMessage;
}

bool applyCommand(DisplayEngine& engine, Clipboard& clipboard, int32_t tag, float value) {
    const int32_t command = tag & 0xFFFF;
    const int32_t group = command & 0xFF00;
    if (group == kGroupDot) {
        const int32_t row = (command >> 4) & 0xF;
        const int32_t column = command & 0xF;
        if (uint32_t* rows = editPageRows(engine))
            rows[row] ^= 1u << (15 - column);
        reencodePage(engine);
        return true;
    }
    for (const CommandEntry& entry : commandTable) {
        if (entry.tag == command) {
            entry.apply(engine, clipboard, value);
            return true;
        }
    }
    // The screen group answers every item, listed or not; the other groups
    // ignore what they don't list.
    return group == kGroupScreen;
}

void setPeakMode(DisplayEngine& engine, int32_t mode) {
    engine.peakMode = mode;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        engine.peakHoldTimers[channel] = 0.0f;
        engine.channelEventFlags[channel] = 0;
        engine.peakLevels[channel] = mode == 3 ? kPeakRisingCap : 0.0f;
    }
}

void rotatePageRows(DisplayEngine& engine, int32_t direction) {
    if (uint32_t* rows = editPageRows(engine)) {
        if (direction >= 0) {
            const uint32_t bottom = rows[kPageRows - 1];
            for (int row = kPageRows - 1; row > 0; --row)
                rows[row] = rows[row - 1];
            rows[0] = bottom;
        } else {
            const uint32_t top = rows[0];
            for (int row = 0; row < kPageRows - 1; ++row)
                rows[row] = rows[row + 1];
            rows[kPageRows - 1] = top;
        }
    }
    reencodePage(engine);
}

} // namespace lumipane
