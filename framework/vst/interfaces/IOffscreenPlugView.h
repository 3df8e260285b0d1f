#pragma once
// An extension of IPlugView for hosts that want a view's pixels without a window:
// tools that picture a plug-in's editor, and tests. The host asks the IPlugView for
// it with queryInterface; a view that lacks it answers kNoInterface.
//
// Use instead of attached(): attachedOffscreen(), then advanceOffscreen() as the
// host's clock moves (the view's timers fire on that clock only, never on the wall
// clock), readOffscreenPixels() for what the view shows, removed() at the end.

#include "pluginterfaces/base/funknown.h"

namespace Steinberg {

class IOffscreenPlugView : public FUnknown {
  public:
    // Opens the view without a window; its timers wait for advanceOffscreen.
    // kResultFalse when the view is open already or cannot be opened.
    virtual tresult PLUGIN_API attachedOffscreen() = 0;
    // Moves the view's clock on by `milliseconds`: every timer that falls due fires
    // in time order, then what changed is painted.
    virtual tresult PLUGIN_API advanceOffscreen(uint32 milliseconds) = 0;
    // Copies the view's pixels, opaque 0xFFRRGGBB words, row by row into `pixels`
    // (rows `stride` words apart). `width` and `height` must be the view's size;
    // kInvalidArgument otherwise, kResultFalse when the view is not open off-screen.
    virtual tresult PLUGIN_API readOffscreenPixels(uint32* pixels, int32 width, int32 height,
                                                   int32 stride) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID(IOffscreenPlugView, 0xF25D568B, 0xE20146F3, 0xA2F332C9, 0x1FDAF909)

} // namespace Steinberg
