#pragma once
// The host's state stream as the core's saved state reads it (SavedState),
// and the state written back to it.

#include <cstddef>
#include <cstdint>

#include "EngineState.h"
#include "pluginterfaces/base/ibstream.h"

namespace lumipane {

class HostStateStream final : public StateStream {
  public:
    explicit HostStateStream(Steinberg::IBStream& stream) : stream(stream) {}

    // The bytes the host's stream delivered, 0 at its end or on failure.
    int32_t read(uint8_t* bytes, int32_t count) override;
    int32_t write(const uint8_t* bytes, int32_t count) override;
    // False when the stream took fewer than `count` bytes.
    bool writeAll(const uint8_t* bytes, size_t count);

  private:
    Steinberg::IBStream& stream;
};

} // namespace lumipane
