#pragma once
// What the editor base needs of the host's platform, chosen when the toolkit is built:
// the window type it embeds in and the loop its timers run on.

#include "EventLoop.h"

#include "pluginterfaces/gui/iplugview.h"

namespace lumigui {

// kPlatformTypeX11EmbedWindowID on Linux, kPlatformTypeHWND on Windows.
Steinberg::FIDString hostPlatformType();

// The loop for a view attached in `plugFrame`'s window (which may be null); null when
// the host gives none.
EventLoopPtr hostEventLoop(Steinberg::IPlugFrame* plugFrame);

} // namespace lumigui
