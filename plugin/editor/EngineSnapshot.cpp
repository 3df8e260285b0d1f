#include "EngineSnapshot.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "SettingLimits.h"

namespace lumipane {

namespace {

// Copies a NUL-terminated text of the record into a buffer of the same size, ending
// it in NUL even when the record's copy lacks one.
template <size_t N> void copyText(char (&to)[N], const char (&from)[N]) {
    std::memcpy(to, from, N);
    to[N - 1] = '\0';
}

} // namespace

EngineSnapshot snapshotOf(const DisplayEngine& engine) {
    EngineSnapshot s;
    s.sysexFormat = engine.sysexFormat;
    s.deviceId = engine.deviceId;
    s.lcdColor = engine.lcdColor;
    s.lcdContrast = engine.lcdContrast;
    s.displayTimeIndex = engine.displayTimeIndex;
    s.levelMeterOn = engine.levelMeterOn;
    s.levelMeterType = engine.levelMeterType;
    s.peakMode = engine.peakMode;
    s.editPage = engine.editPage;
    s.uiScreen = engine.uiScreen;
    s.uiSubScreen = engine.uiSubScreen;
    limitSettings(s);
    std::copy(std::begin(engine.dotPages[s.editPage]), std::end(engine.dotPages[s.editPage]),
              s.editPageRows);
    copyText(s.messageText, engine.messageText);
    copyText(s.textMessageHex, engine.textMessageHex);
    copyText(s.pageMessageHex, engine.pageMessageHex);
    return s;
}

float contrastAlpha(int32_t lcdContrast) {
    return std::min(float(lcdContrast) / 31.0f + 0.25f, 1.0f);
}

} // namespace lumipane
