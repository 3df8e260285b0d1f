#include "HostStateStream.h"

using namespace Steinberg;

namespace lumipane {

int32_t HostStateStream::read(uint8_t* bytes, int32_t count) {
    if (count <= 0)
        return count < 0 ? -1 : 0;
    // The count decides, not the result: some hosts' streams answer a read that
    // delivered bytes with a failure code.
    int32 got = 0;
    stream.read(bytes, count, &got);
    return got > 0 ? (got < count ? got : count) : 0;
}

int32_t HostStateStream::write(const uint8_t* bytes, int32_t count) {
    if (count < 0)
        return -1;
    int32 put = 0;
    if (stream.write(const_cast<uint8_t*>(bytes), count, &put) != kResultOk || put <= 0)
        return -1;
    return put;
}

bool HostStateStream::writeAll(const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const int32_t put = write(bytes + done, int32_t(count - done));
        if (put <= 0)
            return false;
        done += size_t(put);
    }
    return true;
}

} // namespace lumipane
