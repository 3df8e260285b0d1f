#pragma once
// What a frame needs from the window system it is shown in.

#include "EventLoop.h"
#include "GuiTypes.h"

#include <memory>

namespace lumigui {

class CFrame;

enum class PlatformType { kDefaultNative, kX11EmbedWindowID };

class IPlatformFrame {
  public:
    virtual ~IPlatformFrame() = default;
    // The frame recorded areas to redraw; the platform paints them soon, on the UI thread.
    virtual void areasInvalidated() = 0;
    // The frame's idle work is done: a good moment to paint.
    virtual void idleDone() = 0;
    // The frame's scale factor changed: the window (or image) takes its new pixel size.
    virtual void scaleFactorChanged() {}
    // A view wants the keys (a text entry, a pop-up menu), or no view wants them any more:
    // the window holds the keyboard only in between and then gives it back to the host.
    virtual void keyboardWanted(bool /*wanted*/) {}
};

// Creates the window-system side of `frame` inside `parent`; null when that cannot be
// done (no display, no event loop). Implemented once per platform.
std::unique_ptr<IPlatformFrame> createPlatformFrame(CFrame& frame, void* parent, PlatformType type,
                                                    EventLoopPtr loop);

} // namespace lumigui
