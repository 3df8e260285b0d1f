#include "WavLength.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace lumipane::play {
namespace {

uint32_t little32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

// Chunks before the sound (format, lists, markers) are few; a file with more is
// not one a recorder wrote.
constexpr int kMostChunks = 64;

} // namespace

bool readWavLength(std::FILE* file, WavLength& length) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) ||
        fseeko(file, 0, SEEK_SET) != 0)
        return false;
    unsigned char riff[12];
    if (std::fread(riff, 1, sizeof riff, file) != sizeof riff ||
        std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    uint32_t bytesPerSecond = 0;
    for (int chunk = 0; chunk < kMostChunks; ++chunk) {
        unsigned char header[8];
        if (std::fread(header, 1, sizeof header, file) != sizeof header)
            return false;
        const uint32_t size = little32(header + 4);
        const off_t start = ftello(file);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            unsigned char format[16];
            if (size < sizeof format || std::fread(format, 1, sizeof format, file) != sizeof format)
                return false;
            bytesPerSecond = little32(format + 8);
        } else if (std::memcmp(header, "data", 4) == 0) {
            // 0 and 0xFFFFFFFF: the size was never written (a recorder stopped, a stream).
            if (bytesPerSecond == 0 || size == 0 || size == 0xFFFFFFFFu)
                return false;
            const int64_t held = std::min<int64_t>(size, int64_t(status.st_size) - start);
            length.declaredMillis = int64_t(size) * 1000 / bytesPerSecond;
            length.heldMillis = held * 1000 / bytesPerSecond;
            return true;
        }
        // Chunks are padded to an even size.
        if (fseeko(file, start + off_t(size) + off_t(size & 1), SEEK_SET) != 0)
            return false;
    }
    return false;
}

} // namespace lumipane::play
