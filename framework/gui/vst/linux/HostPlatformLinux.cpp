// On Linux the window is an X11 window id and the host's run loop, found through the
// plug-in frame, carries the timers and the display connection's events.
#include "HostPlatform.h"
#include "RunLoopEventLoop.h"

namespace lumigui {

using namespace Steinberg;

FIDString hostPlatformType() {
    return kPlatformTypeX11EmbedWindowID;
}

EventLoopPtr hostEventLoop(IPlugFrame* plugFrame) {
    if (!plugFrame)
        return nullptr;
    Linux::IRunLoop* runLoop = nullptr;
    if (plugFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) !=
            kResultOk ||
        !runLoop)
        return nullptr;
    auto loop = std::make_shared<RunLoopEventLoop>(runLoop);
    runLoop->release();
    return loop;
}

} // namespace lumigui
