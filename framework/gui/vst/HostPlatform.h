#pragma once
// What the editor base needs from the host's platform. Implemented once per platform.

#include "EventLoop.h"

#include "pluginterfaces/gui/iplugview.h"

namespace lumigui {

// The VST 3 platform type of the windows the editor opens in on this platform; null
// when it opens in none.
Steinberg::FIDString nativePlatformType();

// The event loop the host offers windows of this platform through `plugFrame`, or null.
EventLoopPtr hostEventLoop(Steinberg::IPlugFrame* plugFrame);

} // namespace lumigui
