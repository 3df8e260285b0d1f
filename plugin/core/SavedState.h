#pragma once
// One saved state in memory, between the host and the engine, for both
// editions: the engine is locked only while it is encoded or decoded, never
// while the host's stream or store does its I/O.
//
// A state is the 332-byte record (EngineState.h), and the record says how
// long the state is: a version 2 record ends the state. A shell reads from a
// VST 3 stream exactly that much (a host may hand the rest of its file
// behind it), and takes an LV2 chunk only when it is exactly that long, so
// bytes after the record are never taken for something else. Parts that
// follow the record in a later version are read, and checked, here.

#include <cstddef>
#include <cstdint>

#include "DisplayEngine.h"
#include "EngineState.h"

namespace lumipane {

class SavedState {
  public:
    // The most bytes a state can have.
    static constexpr size_t kMaxSize = size_t(kStateSize);

    // Reads what the record says from the host's stream, stopping early when
    // the stream ends or fails (the state is then refused by decode).
    void readFrom(StateStream& host);
    // Takes a chunk of known length; false (and nothing kept) when its length
    // is not what the record in it says.
    bool takeChunk(const uint8_t* bytes, size_t count);

    // Holding the engine: the engine's state into this / this into the
    // engine. decode refuses a state that is cut short or whose record is
    // refused, leaving the engine exactly as it was.
    bool encode(const DisplayEngine& engine);
    bool decode(DisplayEngine& engine) const;

    const uint8_t* data() const { return bytes; }
    size_t size() const { return length; }

  private:
    // The length the state starting with `record` must have (its record's
    // say); 0 when it can't tell yet.
    static size_t expectedSize(const uint8_t* record, size_t available);

    uint8_t bytes[kMaxSize] = {};
    size_t length = 0;
};

} // namespace lumipane
