#pragma once
// GIF89a bytes: the header with its global palette and the loop extension, frames
// (graphic control block, image descriptor, LZW-compressed indices) and the trailer.
// Frames keep the picture before them under their transparent pixels, as an
// animation of changed rectangles needs.

#include <cstdint>
#include <vector>

namespace lumipane::play {

class GifEncoder {
  public:
    GifEncoder();

    // Signature, logical screen of `width` x `height` with a global palette of 256
    // colours (`palette`: 768 bytes RGB), and the NETSCAPE2.0 block that loops the
    // animation for ever. The palette starts at byte kPaletteOffset.
    static void appendHeader(std::vector<uint8_t>& out, int width, int height,
                             const uint8_t* palette);
    static constexpr long kPaletteOffset = 13;

    // One frame: `indices` (`width` x `height`, rows `stride` apart) drawn at `left`,
    // `top`, each index as a `scale` x `scale` square (the rectangle is given
    // unscaled); shown for `delay` hundredths of a second; `transparent` is the index
    // that leaves the picture below, or -1.
    void appendFrame(std::vector<uint8_t>& out, int left, int top, int width, int height,
                     const uint8_t* indices, int stride, int scale, int delay, int transparent);

    static void appendTrailer(std::vector<uint8_t>& out);

  private:
    void reset();
    void emit(int code);
    void flushBits(bool all);

    // Dictionary: (prefix code, next index) -> code, open addressing. A slot holds
    // generation << 32 | prefix << 20 | index << 12 | code and counts only when its
    // generation is the current one, so a clear costs nothing.
    std::vector<uint64_t> slots;
    uint64_t generation = 0;
    int nextCode = 0;
    int codeBits = 0;

    // Bits not yet whole bytes, and the data sub-block being filled.
    uint64_t bitBuffer = 0;
    int bitCount = 0;
    uint8_t block[255];
    int blockLength = 0;
    std::vector<uint8_t>* sink = nullptr;
};

} // namespace lumipane::play
