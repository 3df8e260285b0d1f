/*
 * Copies a saved state between a host and a fixed buffer, then encodes or decodes it against the
 * engine through SpanStream, a stream over that buffer. readFrom and takeChunk fill the buffer up
 * to the length expectedSize gives. decode runs only when the stored length matches that length.
 */
#include "SavedState.h"

#include <algorithm>
#include <cstring>

namespace lumipane {

namespace {

// The engine's record codec reads and writes through a stream: one over a
// fixed span of memory.
class SpanStream final : public StateStream {
  public:
    SpanStream(uint8_t* bytes, size_t capacity, size_t filled)
        : bytes(bytes), capacity(capacity), filled(filled) {}
    int32_t read(uint8_t* out, int32_t count) override {
        if (count < 0)
            return -1;
        // Reads stop at `filled`, so reading past the state's end returns a short count, and 0
        // once it is used up.
        const size_t n = std::min(size_t(count), filled - readPos);
        std::memcpy(out, bytes + readPos, n);
        readPos += n;
        return int32_t(n);
    }
    int32_t write(const uint8_t* in, int32_t count) override {
        if (count < 0)
            return -1;
        // Writes past capacity are cut short and return the short count rather than failing.
        const size_t n = std::min(size_t(count), capacity - filled);
        std::memcpy(bytes + filled, in, n);
        filled += n;
        return int32_t(n);
    }
    size_t size() const { return filled; }

  private:
    uint8_t* bytes;
    size_t capacity;
    size_t filled;
    size_t readPos = 0;
};

} // namespace

size_t SavedState::expectedSize(const uint8_t*, size_t) {
    // Every record version so far is the whole state.
    return size_t(kStateSize);
}

void SavedState::readFrom(StateStream& host) {
    length = 0;
    while (length < kMaxSize) {
        const size_t wanted = expectedSize(bytes, length);
        if (length >= wanted)
            break;
        const int32_t got = host.read(bytes + length, int32_t(wanted - length));
        if (got <= 0)
            break;
        // The min guards against a stream reporting more than asked. With 332 bytes wanted, reads
        // of 200 and 132 give a full state; a stream ending after 200 leaves length 200, which
        // decode refuses.
        length += std::min(size_t(got), wanted - length);
    }
}

bool SavedState::takeChunk(const uint8_t* chunk, size_t count) {
    length = 0;
    // Resetting length first means a refused chunk leaves nothing kept.
    if (!chunk || count > kMaxSize || count != expectedSize(chunk, count))
        return false;
    std::memcpy(bytes, chunk, count);
    length = count;
    return true;
}

bool SavedState::encode(const DisplayEngine& engine) {
    SpanStream stream(bytes, kMaxSize, 0);
    const bool written = saveState(engine, stream) == StateResult::Ok;
    length = stream.size();
    return written;
}

bool SavedState::decode(DisplayEngine& engine) const {
    if (length != expectedSize(bytes, length))
        return false;
    SpanStream stream(const_cast<uint8_t*>(bytes), kMaxSize, length);
    return loadState(engine, stream) == StateResult::Ok;
}

} // namespace lumipane
