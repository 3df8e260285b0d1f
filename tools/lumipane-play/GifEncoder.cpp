#include "GifEncoder.h"

#include <algorithm>
#include <cstring>

namespace lumipane::play {
namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kLastCode = (1 << kMaxCodeBits) - 1;
constexpr int kTableBits = 13; // twice the codes a dictionary holds: short probes
constexpr uint32_t kTableMask = (1u << kTableBits) - 1;

void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8 & 0xFF));
}

uint32_t slotOf(uint32_t key) {
    return (key * 2654435761u) >> (32 - kTableBits);
}

} // namespace

GifEncoder::GifEncoder() : slots(size_t(1) << kTableBits, 0) {}

void GifEncoder::appendHeader(std::vector<uint8_t>& out, int width, int height) {
    static const char signature[] = "GIF89a";
    out.insert(out.end(), signature, signature + 6);
    put16(out, width);
    put16(out, height);
    // No global palette, 8 bits of colour resolution.
    out.push_back(0x70);
    out.push_back(0); // background index
    out.push_back(0); // no aspect ratio
    // NETSCAPE2.0, loop count 0: for ever.
    static const uint8_t loop[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                   'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
    out.insert(out.end(), loop, loop + sizeof loop);
}

void GifEncoder::appendTrailer(std::vector<uint8_t>& out) {
    out.push_back(0x3B);
}

void GifEncoder::reset() {
    ++generation; // 2^32 clears: more than any file holds
    nextCode = clearCode + 2;
    codeBits = minCodeBits + 1;
}

void GifEncoder::flushBits(bool all) {
    auto endBlock = [this] {
        sink->push_back(uint8_t(blockLength));
        sink->insert(sink->end(), block, block + blockLength);
        blockLength = 0;
    };
    while (bitCount >= 8 || (all && bitCount > 0)) {
        block[blockLength++] = uint8_t(bitBuffer & 0xFF);
        bitBuffer >>= 8;
        bitCount = std::max(bitCount - 8, 0);
        if (blockLength == 255)
            endBlock();
    }
    if (all && blockLength > 0)
        endBlock();
}

void GifEncoder::emit(int code) {
    bitBuffer |= uint64_t(code) << bitCount;
    bitCount += codeBits;
    if (bitCount >= 32)
        flushBits(false);
}

void GifEncoder::appendFrame(std::vector<uint8_t>& out, int left, int top, int width, int height,
                             const uint8_t* indices, int stride, int scale, int delay,
                             int transparent, const uint32_t* palette, int colors) {
    // Graphic control: keep the picture when done (disposal 1), the delay, and the
    // transparent index when there is one (giflib writes 0xFF in its place otherwise).
    delay = std::clamp(delay, 0, 65535);
    const uint8_t control[] = {0x21,
                               0xF9,
                               4,
                               uint8_t(1 << 2 | (transparent >= 0 ? 1 : 0)),
                               uint8_t(delay & 0xFF),
                               uint8_t(delay >> 8),
                               uint8_t(transparent >= 0 ? transparent : 0xFF),
                               0};
    out.insert(out.end(), control, control + sizeof control);
    out.push_back(0x2C);
    put16(out, left * scale);
    put16(out, top * scale);
    put16(out, width * scale);
    put16(out, height * scale);
    // The frame's palette: 2^bits entries (at least 2, as GIF has no smaller one),
    // not interlaced; LZW codes of at least 3 bits, as decoders expect.
    colors = std::clamp(colors, 1, 256);
    int bits = 1;
    while ((1 << bits) < colors)
        ++bits;
    out.push_back(uint8_t(0x80 | (bits - 1)));
    for (int i = 0; i < 1 << bits; ++i) {
        const uint32_t rgb = i < colors ? palette[i] : 0;
        out.push_back(uint8_t(rgb >> 16));
        out.push_back(uint8_t(rgb >> 8));
        out.push_back(uint8_t(rgb));
    }
    minCodeBits = std::max(bits, 2);
    clearCode = 1 << minCodeBits;
    out.push_back(uint8_t(minCodeBits));

    sink = &out;
    bitBuffer = 0;
    bitCount = 0;
    blockLength = 0;
    reset();
    emit(clearCode);

    // The LZW loop: extend the current string while the dictionary knows it, else
    // send its code and learn the string one index longer.
    int prefix = -1;
    auto add = [&](uint32_t index) {
        const uint64_t wanted = generation << 32 | uint64_t(uint32_t(prefix) << 8 | index) << 12;
        uint32_t slot = slotOf(uint32_t(prefix) << 8 | index);
        for (;;) {
            const uint64_t entry = slots[slot];
            if ((entry & ~uint64_t(0xFFF)) == wanted) {
                prefix = int(entry & 0xFFF);
                return;
            }
            if ((entry >> 32) != generation)
                break;
            slot = (slot + 1) & kTableMask;
        }
        emit(prefix);
        const int code = nextCode++;
        slots[slot] = wanted | uint64_t(code);
        // The decoder reads the next code one bit wider once this one needs it.
        if (code >= 1 << codeBits && codeBits < kMaxCodeBits)
            ++codeBits;
        if (code == kLastCode) {
            emit(clearCode);
            reset();
        }
        prefix = int(index);
    };
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = indices + size_t(y) * size_t(stride);
        for (int copy = 0; copy < scale; ++copy)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < scale; ++k) {
                    if (prefix < 0)
                        prefix = row[x];
                    else
                        add(row[x]);
                }
    }
    if (prefix >= 0) {
        emit(prefix);
        // The decoder counts this code too before it reads the end code.
        if (nextCode >= 1 << codeBits && codeBits < kMaxCodeBits)
            ++codeBits;
    }
    emit(clearCode + 1); // the end code
    flushBits(true);
    out.push_back(0); // end of the image data
    sink = nullptr;
}

} // namespace lumipane::play
