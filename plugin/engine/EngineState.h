#pragma once
// The saved state of one instance: version 2, 332 bytes, one byte per value.
//
//   0       version (2; a record below 2 is refused, above 2 read like 2)
//   1       sysexFormat        2  deviceId (signed)   3  lcdColor
//   4       lcdContrast        5  displayTimeIndex    6  levelMeterOn
//   7       levelMeterType     8  peakMode
//   9..328  dotPages: page 0..9, row 0..15, low byte then high byte
//   329     uiScreen         330  uiSubScreen       331  editPage

#include <cstdint>

#include "DisplayEngine.h"
#include "SettingLimits.h"

namespace lumipane {

inline constexpr int kStateVersion = 2;
inline constexpr int kStateSize = 332;

// The host's byte stream, as the plug-in shell adapts it.
class StateStream {
  public:
    virtual ~StateStream() = default;
    // Each returns the number of bytes moved (fewer at the end of the stream),
    // or a negative number on failure.
    virtual int32_t read(uint8_t* bytes, int32_t count) = 0;
    virtual int32_t write(const uint8_t* bytes, int32_t count) = 0;
};

enum class StateResult { Ok, False };

// Writes the record; False when the stream took fewer than all 332 bytes.
StateResult saveState(const DisplayEngine& engine, StateStream& stream);

// Reads all 332 bytes before changing anything: a record that is refused,
// ends early or whose stream fails gives False and leaves the engine exactly
// as it was. Otherwise the saved fields are restored and the derived ones
// (display times, peak marks, messages) rebuilt.
StateResult loadState(DisplayEngine& engine, StateStream& stream);

} // namespace lumipane
