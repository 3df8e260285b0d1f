#pragma once
// What the editor's screens show of the engine record, copied in one short hold of
// the engine's lock. The screens draw from the copy after the lock is released, so
// the processing thread never waits for drawing.

#include <cstdint>

#include "DisplayEngine.h"

namespace lumipane {

struct EngineSnapshot {
    SysexFormat sysexFormat = SysexFormat::RFormat;
    int32_t deviceId = 0;
    int32_t lcdColor = 0;
    int32_t lcdContrast = 0;
    int32_t displayTimeIndex = 0;
    int32_t levelMeterOn = 0;
    int32_t levelMeterType = 0;
    int32_t peakMode = 0;
    int32_t editPage = 0;
    int32_t uiScreen = kScreenMain;
    int32_t uiSubScreen = 0;
    uint32_t editPageRows[kPageRows] = {};
    char messageText[kMessageTextSize] = {};
    char textMessageHex[kTextMessageHexSize] = {};
    char pageMessageHex[kPageMessageHexSize] = {};
};

// Copies the record's settings and messages. The settings pass through the engine's
// clamping helper on the copy, so a damaged saved state never indexes outside a table;
// the texts always end in NUL. The caller holds the engine's lock.
EngineSnapshot snapshotOf(const DisplayEngine& engine);

// The LCD's dot and control opacity for a contrast step: contrast / 31 + 0.25, at most 1.
float contrastAlpha(int32_t lcdContrast);

} // namespace lumipane
