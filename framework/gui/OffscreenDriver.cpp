/*
 * Acts as the platform layer for a frame that has no window. The frame calls back into it about
 * scale changes and idle steps, while tests call render, idle or advance to paint the recorded
 * areas into an off-screen surface and then read the pixels. Injected mouse positions are divided
 * by the scale factor before they reach the frame. After detach, calls that need the frame do
 * nothing, but the surface stays readable.
 */
#include "OffscreenDriver.h"

#include <utility>

namespace lumigui {

// frame is set first so that scaleFactorChanged can size the surface. Only after that does the
// driver become the frame's platform and its loop the frame's loop.
OffscreenDriver::OffscreenDriver(CFrame* f) : frame(f) {
    scaleFactorChanged();
    frame->setPlatformFrame(this);
    frame->setEventLoop(eventLoop);
}

// The image follows the frame's pixel size: 200 x 100 at factor 2.0 gives 400 x 200.
// Frame::setScaleFactor invalidates the whole frame after calling this, so the next render fills
// the new surface.
void OffscreenDriver::scaleFactorChanged() {
    if (!frame)
        return;
    const CRect pixels = frame->getPixelSize();
    surface = createOffscreenSurface(static_cast<int>(pixels.getWidth()),
                                     static_cast<int>(pixels.getHeight()), frame->getScaleFactor());
}

int OffscreenDriver::imageWidth() const {
    return surface->width();
}

int OffscreenDriver::imageHeight() const {
    return surface->height();
}

CPoint OffscreenDriver::toUnits(double x, double y) const {
    const double scale = frame ? frame->getScaleFactor() : 1.0;
    return {x / scale, y / scale};
}

OffscreenDriver::~OffscreenDriver() {
    detach();
}

// The platform and the loop are unhooked before the reference is dropped, so the frame never calls
// back into a driver that is gone.
void OffscreenDriver::detach() {
    if (!frame)
        return;
    frame->setPlatformFrame(nullptr);
    frame->setEventLoop(nullptr);
    frame = {};
}

std::vector<CRect> OffscreenDriver::render() {
    if (!frame)
        return {};
    return frame->paintPendingAreas(*surface->drawingContext());
}

void OffscreenDriver::renderAll() {
    if (!frame)
        return;
    frame->invalid();
    render();
}

std::vector<CRect> OffscreenDriver::idle() {
    if (frame)
        frame->idle();
    return render();
}

// Timers fire first, so what they invalidate is painted in the same call.
void OffscreenDriver::advance(uint32_t ms) {
    eventLoop->advance(ms);
    render();
}

// Coordinates outside the image give transparent. Stored colours are premultiplied and are divided
// back by alpha with rounding: alpha 128 and stored red 64 give (64 x 255 + 64) / 128 = 128. Zero
// alpha gives black.
CColor OffscreenDriver::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= surface->width() || y >= surface->height())
        return kTransparentCColor;
    const uint32_t argb = std::as_const(*surface).row(y)[x];
    const uint8_t a = argb >> 24;
    auto unpremultiply = [a](uint32_t c) {
        return static_cast<uint8_t>(a ? (c * 255 + a / 2) / a : 0);
    };
    return {unpremultiply((argb >> 16) & 0xFF), unpremultiply((argb >> 8) & 0xFF),
            unpremultiply(argb & 0xFF), a};
}

bool OffscreenDriver::copyPixels(uint32_t* pixels, int width, int height, int stride) const {
    if (width != surface->width() || height != surface->height() || stride < width)
        return false;
    const OffscreenSurface& image = *surface;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = image.row(y);
        uint32_t* out = pixels + size_t(y) * size_t(stride);
        // Premultiplied colour over black is the colour words themselves.
        for (int x = 0; x < width; ++x)
            out[x] = row[x] | 0xFF000000u;
    }
    return true;
}

bool OffscreenDriver::savePng(const std::string& path) const {
    return surface->savePng(path);
}

CMouseEventResult OffscreenDriver::mouseDown(double x, double y, int32_t buttons) {
    return frame ? frame->platformOnMouseDown(toUnits(x, y), buttons) : kMouseEventNotHandled;
}

CMouseEventResult OffscreenDriver::mouseUp(double x, double y, int32_t buttons) {
    return frame ? frame->platformOnMouseUp(toUnits(x, y), buttons) : kMouseEventNotHandled;
}

CMouseEventResult OffscreenDriver::mouseMoved(double x, double y, int32_t buttons) {
    return frame ? frame->platformOnMouseMoved(toUnits(x, y), buttons) : kMouseEventNotHandled;
}

// No move is sent between the press and the release.
void OffscreenDriver::click(double x, double y, int32_t buttons) {
    mouseDown(x, y, buttons);
    mouseUp(x, y, buttons);
}

bool OffscreenDriver::keyDown(const CKeyEvent& key) {
    return frame ? frame->platformOnKeyDown(key) : false;
}

bool OffscreenDriver::keyDown(VirtualKey key, uint32_t modifiers) {
    return keyDown(CKeyEvent{0, key, modifiers});
}

// Splits UTF-8 by its lead byte: below 0x80 one byte, below 0xE0 two, below 0xF0 three, otherwise
// four. The lead keeps its low 7 - length bits. For 0xC3 0xA9 that is 0xC3 & 0x1F = 3, then (3 <<
// 6) | 0x29 = 0xE9, sent as one key.
void OffscreenDriver::typeText(const std::string& utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        keyDown(CKeyEvent{c, VirtualKey::NoKey, 0});
        i += length;
    }
}

} // namespace lumigui
