// On Windows the window is an HWND and the timers are the UI thread's own: the host
// calls attached on that thread and runs its message loop there.
#include "HostPlatform.h"
#include "Win32EventLoop.h"

namespace lumigui {

using namespace Steinberg;

FIDString nativePlatformType() {
    return kPlatformTypeHWND;
}

EventLoopPtr hostEventLoop(IPlugFrame*) {
    return std::make_shared<Win32EventLoop>();
}

} // namespace lumigui
