#pragma once
// GIF89a bytes: the header and the loop extension, frames (graphic control block,
// image descriptor with the frame's own palette, LZW-compressed indices) and the
// trailer. Frames keep the picture before them under their transparent pixels, as an
// animation of changed rectangles needs.

#include <cstdint>
#include <vector>

namespace lumipane::play {

class GifEncoder {
  public:
    GifEncoder();

    // Signature, logical screen of `width` x `height` without a global palette (each
    // frame brings its own), and the NETSCAPE2.0 block that loops the animation for ever.
    static void appendHeader(std::vector<uint8_t>& out, int width, int height);

    // One frame: `indices` (`width` x `height`, rows `stride` apart) into `palette`
    // (1..256 colours, 0xRRGGBB, padded to a power of two with black) drawn at `left`,
    // `top`, each index as a `scale` x `scale` square (the rectangle is given
    // unscaled); shown for `delay` hundredths of a second; `transparent` is the index
    // that leaves the picture below, or -1. Every index must be below the palette's
    // padded size.
    void appendFrame(std::vector<uint8_t>& out, int left, int top, int width, int height,
                     const uint8_t* indices, int stride, int scale, int delay, int transparent,
                     const uint32_t* palette, int colors);

    static void appendTrailer(std::vector<uint8_t>& out);

  private:
    void reset();
    // LZW codes start one bit wider than the palette's indices.
    int minCodeBits = 8;
    int clearCode = 256;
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
