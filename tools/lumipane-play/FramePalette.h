#pragma once
// The palette of one GIF frame, made from the colours its pixels really use. The
// editor's picture holds hundreds of colours, since the glass drawn over the LCD
// shades every colour below it along its gradients, but the pixels one frame changes
// seldom use more than a few dozen: each frame gets them exactly. A frame that uses
// more than its palette holds (the first, a new screen) gets colours merged by
// median cut, so that no pixel is far from its own colour.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumipane::play {

class FramePalette {
  public:
    FramePalette();

    // Starts a frame whose palette may hold `room` (1..256) colours.
    void begin(int room);
    // Counts `pixels` pixels of colour `rgb` (0xRRGGBB; the top byte is ignored).
    void add(uint32_t rgb, uint32_t pixels = 1);
    // Fixes the palette once every pixel is counted; false when colours were merged.
    bool finish();
    // The index of `rgb`, a colour counted in this frame, once the palette is fixed.
    uint8_t indexOf(uint32_t rgb) const { return uint8_t(slots[find(rgb | kOpaque)].index); }
    // The palette, 0xRRGGBB, at least one colour.
    const std::vector<uint32_t>& colors() const { return palette; }

  private:
    static constexpr uint32_t kOpaque = 0xFF000000u; // keys are never 0, an empty slot
    struct Slot {
        uint32_t key = 0;
        uint32_t frame = 0; // the frame that filled it: slots of earlier ones are empty
        uint32_t index = 0; // the colour's place in `seen`, then its palette index
    };
    size_t find(uint32_t key) const;
    void grow();
    void mergeColors();

    std::vector<Slot> slots; // open addressing, at most half full
    uint32_t frame = 0;
    int room = 256;
    std::vector<uint32_t> seen; // this frame's colours, with their pixel counts
    std::vector<uint32_t> counts;
    std::vector<uint32_t> palette;
};

} // namespace lumipane::play
