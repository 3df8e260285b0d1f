#pragma once
// One state record in memory, between the host's stream and the engine, so
// that the engine is locked only while the record is copied in or out, never
// while the host's stream does its I/O.

#include <cstdint>

#include "EngineState.h"
#include "pluginterfaces/base/ibstream.h"

namespace lumipane {

class StateBuffer final : public StateStream {
  public:
    // Reads up to one record from the host's stream (fewer bytes when it ends
    // or fails early, so the engine sees the same short record).
    void fillFrom(Steinberg::IBStream& stream);
    // Writes what the engine saved to the host's stream; false when the
    // stream took fewer bytes.
    bool drainTo(Steinberg::IBStream& stream) const;

    int32_t read(uint8_t* bytes, int32_t count) override;
    int32_t write(const uint8_t* bytes, int32_t count) override;

  private:
    uint8_t record[kStateSize] = {};
    int32_t size = 0;
    int32_t readPos = 0;
};

} // namespace lumipane
