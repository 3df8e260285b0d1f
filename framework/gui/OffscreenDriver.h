#pragma once
// Runs a frame with no display at all: it renders into an image, takes injected mouse
// and keyboard events and timer ticks, and saves PNG snapshots. Tests and tools use it.
// Like a window, it speaks in device pixels: the image is the frame's size times its
// scale factor, and pixel() and the mouse take image coordinates (at factor 1 these are
// the frame's own).

#include "EventLoop.h"
#include "Frame.h"
#include "OffscreenSurface.h"
#include "PlatformFrame.h"

#include <memory>
#include <string>

namespace lumigui {

class OffscreenDriver : public IPlatformFrame {
  public:
    // Drives `frame`, holding a reference to it until `detach` or the driver's end.
    // The driver's manual loop becomes the frame's event loop.
    explicit OffscreenDriver(CFrame* frame);
    ~OffscreenDriver() override;
    OffscreenDriver(const OffscreenDriver&) = delete;
    OffscreenDriver& operator=(const OffscreenDriver&) = delete;

    void detach();
    ManualEventLoop& loop() { return *eventLoop; }

    // Paints what the frame recorded; returns the areas painted.
    std::vector<CRect> render();
    // Paints the whole frame.
    void renderAll();
    // Idle work then painting, as the frame's idle timer would do; returns the areas painted.
    std::vector<CRect> idle();
    // Advances the loop's clock (timers fire), then paints.
    void advance(uint32_t ms);

    CColor pixel(int x, int y) const;
    // The whole image as opaque 0xFFRRGGBB words (the frame's background makes it
    // opaque; anything see-through is shown over black), rows `stride` words apart.
    // False when the size is not the frame's.
    bool copyPixels(uint32_t* pixels, int width, int height, int stride) const;
    bool savePng(const std::string& path) const;

    CMouseEventResult mouseDown(double x, double y, int32_t buttons = kLButton);
    CMouseEventResult mouseUp(double x, double y, int32_t buttons = kLButton);
    CMouseEventResult mouseMoved(double x, double y, int32_t buttons = 0);
    // Press and release at the same point.
    void click(double x, double y, int32_t buttons = kLButton);
    bool keyDown(const CKeyEvent& key);
    bool keyDown(VirtualKey key, uint32_t modifiers = 0);
    // Types each character of `utf8` as a key press.
    void typeText(const std::string& utf8);

    int imageWidth() const;
    int imageHeight() const;

    void areasInvalidated() override {}
    // The image takes the frame's new pixel size; it is painted again as a whole.
    void scaleFactorChanged() override;
    // Painting waits for render(), so that tests see what one idle step recorded.
    void idleDone() override {}

  private:
    CPoint toUnits(double x, double y) const;
    SharedPointer<CFrame> frame;
    std::shared_ptr<ManualEventLoop> eventLoop = std::make_shared<ManualEventLoop>();
    std::unique_ptr<OffscreenSurface> surface;
};

} // namespace lumigui
