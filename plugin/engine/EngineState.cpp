/*
 * Stores the instance's settings, dot pages and editor position as one fixed 332-byte record and
 * restores them. saveState packs one byte per value into a local buffer, then writes it, looping
 * over short writes. loadState reads the whole record into a local buffer first and checks its
 * version and header. Only then does it touch the engine, so a failure leaves the engine
 * unchanged. After unpacking, it limits the settings and then re-applies them through their
 * setters.
 */
#include "EngineState.h"

#include <cstring>

#include "Commands.h"
#include "LcdColors.h"
#include "SettingLimits.h"
#include "SysexCodec.h"

namespace lumipane {

namespace {

constexpr int kDotPagesOffset = 9;
// The value is 9 + 10 × 16 × 2 = 329, the first byte after the dot pages.
constexpr int kUiScreenOffset = kDotPagesOffset + kPageCount * kPageRows * 2;

} // namespace

StateResult saveState(const DisplayEngine& engine, StateStream& stream) {
    uint8_t record[kStateSize];
    record[0] = kStateVersion;
    record[1] = uint8_t(int32_t(engine.sysexFormat) & 0x7F);
    // A deviceId of -1 is stored as 0xFF and comes back as -1 through the int8_t cast in
    // loadState.
    record[2] = uint8_t(engine.deviceId);
    record[3] = uint8_t(engine.lcdColor);
    record[4] = uint8_t(engine.lcdContrast);
    record[5] = uint8_t(engine.displayTimeIndex);
    record[6] = uint8_t(engine.levelMeterOn);
    record[7] = uint8_t(engine.levelMeterType);
    record[8] = uint8_t(engine.peakMode);
    uint8_t* rowBytes = record + kDotPagesOffset;
    for (const auto& page : engine.dotPages) {
        for (const uint32_t row : page) {
            *rowBytes++ = uint8_t(row);
            *rowBytes++ = uint8_t(row >> 8);
        }
    }
    record[kUiScreenOffset] = uint8_t(engine.uiScreen);
    record[kUiScreenOffset + 1] = uint8_t(engine.uiSubScreen);
    record[kUiScreenOffset + 2] = uint8_t(engine.editPage);

    int32_t written = 0;
    // A write that moves 0 bytes or fails gives False, though earlier chunks may already sit in
    // the stream.
    while (written < kStateSize) {
        const int32_t n = stream.write(record + written, kStateSize - written);
        if (n <= 0)
            return StateResult::False;
        written += n;
    }
    return StateResult::Ok;
}

StateResult loadState(DisplayEngine& engine, StateStream& stream) {
    uint8_t record[kStateSize];
    int32_t received = 0;
    while (received < kStateSize) {
        const int32_t n = stream.read(record + received, kStateSize - received);
        if (n <= 0)
            return StateResult::False;
        received += n;
    }
    // Version 1 or 0 is refused, while any later version is read with this layout.
    if (record[0] < kStateVersion)
        return StateResult::False;
    // A whole .vstpreset file (old Cubase hands one over) starts with its header, whose
    // first byte would pass for a later version: refused rather than read as settings.
    if (std::memcmp(record, "VST3", 4) == 0)
        return StateResult::False;

    // Only bit 0 is kept, so every byte maps to one of the two formats.
    engine.sysexFormat = SysexFormat(record[1] & 1);
    engine.deviceId = int8_t(record[2]);
    engine.lcdColor = record[3];
    engine.lcdContrast = record[4];
    engine.displayTimeIndex = record[5];
    engine.levelMeterOn = record[6];
    engine.levelMeterType = record[7];
    engine.peakMode = record[8];
    const uint8_t* rowBytes = record + kDotPagesOffset;
    for (auto& page : engine.dotPages) {
        for (uint32_t& row : page) {
            row = uint32_t(rowBytes[0]) | uint32_t(rowBytes[1]) << 8;
            rowBytes += 2;
        }
    }
    engine.uiScreen = record[kUiScreenOffset];
    engine.uiSubScreen = record[kUiScreenOffset + 1];
    engine.editPage = record[kUiScreenOffset + 2];

    // The raw bytes are limited first, so the setters below only see limited values.
    limitSettings(engine);
    setDeviceId(engine, engine.deviceId);
    setDisplayTimeIndex(engine, engine.displayTimeIndex);
    setPeakMode(engine, engine.peakMode);
    // The page message is rebuilt only while an editor is open.
    if (engine.editorOpen)
        encodePageMessage(engine);
    return StateResult::Ok;
}

} // namespace lumipane
