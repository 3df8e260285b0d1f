// The editor opens in no window on Windows yet (see the toolkit's
// windows/WindowLayerPending.cpp): it supports no platform type, so hosts do not try,
// and only the off-screen view works.

#include "HostPlatform.h"

namespace lumigui {

Steinberg::FIDString nativePlatformType() {
    return nullptr;
}

EventLoopPtr hostEventLoop(Steinberg::IPlugFrame*) {
    return nullptr;
}

} // namespace lumigui
