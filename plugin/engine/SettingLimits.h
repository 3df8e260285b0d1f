#pragma once
// The one place where setting values from a damaged or foreign record are made safe
// to index a table with. It works on the record itself and on any copy of its
// settings that uses the record's field names (the editor reads such a copy).

#include <cstdint>

#include "Commands.h"
#include "DisplayEngine.h"
#include "LcdColors.h"

namespace lumipane {

inline int32_t holdWithin(int32_t value, int32_t count) {
    if (value < 0)
        return 0;
    return value < count ? value : count - 1;
}

inline bool isScreenCode(int32_t screen) {
    return screen == kScreenMain || screen == kScreenMenu || screen == kScreenEditor ||
           screen == kScreenCredit;
}

// Holds every setting that indexes a table within that table.
template <class Settings> void limitSettings(Settings& settings) {
    settings.sysexFormat = SysexFormat(int32_t(settings.sysexFormat) & 1);
    // Only page 0 is edited in Y-Format.
    settings.editPage = settings.sysexFormat == SysexFormat::RFormat
                            ? holdWithin(settings.editPage, kPageCount)
                            : 0;
    settings.lcdColor = holdWithin(settings.lcdColor, kLcdColorCount);
    settings.lcdContrast = holdWithin(settings.lcdContrast, kContrastCount);
    settings.displayTimeIndex = holdWithin(settings.displayTimeIndex, kDisplayTimeCount);
    settings.levelMeterOn = holdWithin(settings.levelMeterOn, kLevelMeterOnCount);
    settings.levelMeterType = holdWithin(settings.levelMeterType, kLevelMeterTypeCount);
    settings.peakMode = holdWithin(settings.peakMode, kPeakModeCount);
    if (!isScreenCode(settings.uiScreen))
        settings.uiScreen = kScreenMain;
    // Each screen has two views.
    settings.uiSubScreen = holdWithin(settings.uiSubScreen, 2);
}

} // namespace lumipane
