/*
 * Holds one state record in a fixed array. fillFrom and read consume it from the host stream to
 * the engine, while write and drainTo fill it from the engine and pass it out. size marks the end
 * of the valid bytes and readPos the read cursor.
 */
#include "StateBuffer.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace lumipane {

void StateBuffer::fillFrom(IBStream& stream) {
    size = 0;
    readPos = 0;
    while (size < kStateSize) {
        // The count decides, not the result: some hosts' streams answer a read that
        // delivered bytes with a failure code.
        int32 got = 0;
        // Reads only into the space still free, so the record never overflows.
        stream.read(record + size, kStateSize - size, &got);
        if (got <= 0)
            break;
        // The min guards against a stream reporting more bytes than were asked for.
        size += std::min<int32_t>(got, kStateSize - size);
    }
}

bool StateBuffer::drainTo(IBStream& stream) const {
    int32_t done = 0;
    while (done < size) {
        int32 put = 0;
        // Zero progress counts as a failure, so a stalled stream cannot make this loop spin
        // forever.
        if (stream.write(const_cast<uint8_t*>(record) + done, size - done, &put) != kResultOk ||
            put <= 0)
            return false;
        done += put;
    }
    return true;
}

int32_t StateBuffer::read(uint8_t* bytes, int32_t count) {
    if (count < 0)
        return -1;
    // Returns 0 once the record is used up.
    const int32_t n = std::min(count, size - readPos);
    std::memcpy(bytes, record + readPos, size_t(n));
    readPos += n;
    return n;
}

int32_t StateBuffer::write(const uint8_t* bytes, int32_t count) {
    if (count < 0)
        return -1;
    // Bytes beyond kStateSize are dropped, and the smaller count is returned.
    const int32_t n = std::min(count, kStateSize - size);
    std::memcpy(record + size, bytes, size_t(n));
    size += n;
    return n;
}

} // namespace lumipane
