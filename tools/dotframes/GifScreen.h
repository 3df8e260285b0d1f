#pragma once
// The logical screen of an animated GIF, whichever decoder hands over the frames:
// each frame undoes the one before as that one's disposal asked, draws its colour
// indices, and the screen refills a picture with only the parts that changed.

#include <cstdint>
#include <vector>

#include "Picture.h"

namespace dotframes {

// Disposal methods as the graphics control extension numbers them.
inline constexpr int kGifDisposeBackground = 2;
inline constexpr int kGifDisposePrevious = 3;

class GifScreen {
  public:
    GifScreen(int width, int height);

    int width() const { return screenWidth; }
    int height() const { return screenHeight; }

    // Starts a frame of `frameWidth` x `frameHeight` at (left, top), which may reach
    // past the screen. `colours` holds `colourCount` RGB triples; indices past it and
    // `transparentIndex` (-1 for none) leave the screen as it is.
    void beginFrame(int left, int top, int frameWidth, int frameHeight, int disposal,
                    const std::uint8_t* colours, int colourCount, int transparentIndex);
    // Row `row` of the frame begun last: `frameWidth` colour indices.
    void drawRow(int row, const std::uint8_t* indices);

    // The screen into `picture`: only the changed parts when `picture` is the one
    // filled last time (Picture::changed says which), else the whole. Returns how
    // many pixels were turned into luminance.
    std::int64_t fill(Picture& picture);

  private:
    int screenWidth;
    int screenHeight;
    std::vector<std::uint8_t> canvas; // RGBA
    // The area under a "restore previous" frame as it was before the frame.
    std::vector<std::uint8_t> restore;
    PixelRect restoreRect;
    bool restoreValid = false;
    // The parts of the screen the last frame changed (the area it undid of the frame
    // before, and its own), and the picture it went into.
    std::vector<PixelRect> dirty;
    const Picture* lastFilled = nullptr;
    // The frame being drawn, and the disposal the one before it asked for.
    int frameLeft = 0, frameTop = 0, frameWidth = 0;
    std::uint8_t palette[256 * 3] = {};
    int paletteSize = 0;
    int transparent = -1;
    int pendingDisposal = 0;
    int pendingLeft = 0, pendingTop = 0, pendingWidth = 0, pendingHeight = 0;
};

} // namespace dotframes
