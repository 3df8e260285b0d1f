/*
 * Composes a GIF's logical screen on an RGBA canvas and turns it into a picture's luminance and
 * alpha. Each beginFrame first applies the disposal the previous frame asked for: it clears that
 * frame's area to transparent, or restores the area saved before it was drawn. It then saves the
 * area under a restore-previous frame and records the changed rectangles. drawRow paints one row
 * of palette colours, and fill converts the whole canvas or only those rectangles. The calls go
 * beginFrame, then drawRow for each row, then fill.
 */
#include "GifScreen.h"

#include <algorithm>
#include <cstring>

namespace dotframes {
namespace {

// The picture uses the canvas's width as its row length. A transparent pixel gets luminance and
// alpha of 0, and an opaque one gets alpha 65535.
void fillLumaAlpha(const std::vector<std::uint8_t>& rgba, int width, const PixelRect& area,
                   Picture& picture) {
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            const std::uint8_t* p = &rgba[i * 4];
            // GIF alpha is all or nothing, so premultiplying is a choice.
            const bool opaque = p[3] != 0;
            picture.lumaAlpha[i * 2] = opaque ? linearLuminance(p[0], p[1], p[2]) : 0;
            picture.lumaAlpha[i * 2 + 1] = opaque ? 65535 : 0;
        }
    }
}

// Intersects the frame with the screen. A frame at left -10 and 30 wide, on a 100-wide screen,
// gives columns 0 to 20.
PixelRect clip(int left, int top, int w, int h, int width, int height) {
    PixelRect r{std::max(left, 0), std::max(top, 0), std::min(left + w, width),
                std::min(top + h, height)};
    if (r.empty())
        return {};
    return r;
}

// Copies the RGBA pixels of `area` between a whole screen and a packed block.
void copyArea(std::vector<std::uint8_t>& screen, int width, const PixelRect& area,
              std::vector<std::uint8_t>& block, bool toBlock) {
    const std::size_t rowBytes = std::size_t(area.right - area.left) * 4;
    // Only copying into the block resizes it. Copying back relies on the block having been filled
    // from the same rectangle.
    if (toBlock)
        block.resize(rowBytes * std::size_t(area.bottom - area.top));
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* onScreen = &screen[(std::size_t(y) * width + area.left) * 4];
        std::uint8_t* inBlock = &block[std::size_t(y - area.top) * rowBytes];
        if (toBlock)
            std::memcpy(inBlock, onScreen, rowBytes);
        else
            std::memcpy(onScreen, inBlock, rowBytes);
    }
}

} // namespace

GifScreen::GifScreen(int width, int height)
    : screenWidth(width), screenHeight(height), canvas(std::size_t(width) * height * 4, 0) {}

void GifScreen::beginFrame(int left, int top, int frameWidth, int frameHeight, int disposal,
                           const std::uint8_t* colours, int colourCount, int transparentIndex) {
    const int width = screenWidth, height = screenHeight;
    const PixelRect pending =
        clip(pendingLeft, pendingTop, pendingWidth, pendingHeight, width, height);
    dirty.clear();
    // Background disposal clears to fully transparent zeros, not to a background colour.
    if (pendingDisposal == kGifDisposeBackground) {
        for (int y = pending.top; y < pending.bottom; ++y)
            std::memset(&canvas[(std::size_t(y) * width + pending.left) * 4], 0,
                        std::size_t(pending.right - pending.left) * 4);
        dirty.push_back(pending);
    } else if (pendingDisposal == kGifDisposePrevious && restoreValid) {
        copyArea(canvas, width, restoreRect, restore, false);
        dirty.push_back(restoreRect);
    }
    const PixelRect area = clip(left, top, frameWidth, frameHeight, width, height);
    // The area is saved before any row is drawn, so the restore brings back the screen from before
    // this frame.
    restoreValid = disposal == kGifDisposePrevious;
    if (restoreValid) {
        restoreRect = area;
        copyArea(canvas, width, area, restore, true);
    }
    // The same area twice when a frame undoes itself and draws again in place.
    if (!area.empty() &&
        (dirty.empty() || dirty.front().left != area.left || dirty.front().top != area.top ||
         dirty.front().right != area.right || dirty.front().bottom != area.bottom))
        dirty.push_back(area);
    // This frame's disposal takes effect only when the next frame begins.
    pendingDisposal = disposal;
    pendingLeft = left;
    pendingTop = top;
    pendingWidth = frameWidth;
    pendingHeight = frameHeight;

    frameLeft = left;
    frameTop = top;
    this->frameWidth = frameWidth;
    // The clamp keeps the copy within the 256-entry palette.
    paletteSize = std::clamp(colourCount, 0, 256);
    std::memcpy(palette, colours, std::size_t(paletteSize) * 3);
    transparent = transparentIndex;
}

void GifScreen::drawRow(int row, const std::uint8_t* indices) {
    const int y = frameTop + row;
    if (y < 0 || y >= screenHeight)
        return;
    for (int column = 0; column < frameWidth; ++column) {
        const int x = frameLeft + column;
        const int index = indices[column];
        // Pixels off the screen, the transparent index and indices past the palette all leave the
        // canvas unchanged.
        if (x < 0 || x >= screenWidth || index == transparent || index >= paletteSize)
            continue;
        const std::uint8_t* colour = &palette[index * 3];
        std::uint8_t* p = &canvas[(std::size_t(y) * screenWidth + x) * 4];
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
        p[3] = 255;
    }
}

std::int64_t GifScreen::fill(Picture& picture) {
    const int width = screenWidth, height = screenHeight;
    const std::size_t values = std::size_t(width) * height * 2;
    std::int64_t converted = 0;
    // Only a picture this screen filled last time, still matching in size, gets just the changed
    // rectangles. Any other picture is filled whole, and its `changed` is cleared.
    if (&picture == lastFilled && picture.width == width && picture.height == height &&
        picture.lumaAlpha.size() == values) {
        for (const PixelRect& area : dirty) {
            fillLumaAlpha(canvas, width, area, picture);
            converted += std::int64_t(area.right - area.left) * (area.bottom - area.top);
        }
        picture.changed = dirty;
    } else {
        picture.width = width;
        picture.height = height;
        picture.lumaAlpha.resize(values);
        fillLumaAlpha(canvas, width, PixelRect{0, 0, width, height}, picture);
        converted += std::int64_t(width) * height;
        picture.changed.reset();
        lastFilled = &picture;
    }
    return converted;
}

} // namespace dotframes
