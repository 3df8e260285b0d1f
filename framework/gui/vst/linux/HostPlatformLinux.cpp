#include "HostPlatform.h"

#include "RunLoopEventLoop.h"

namespace lumigui {

using namespace Steinberg;

FIDString nativePlatformType() {
    return kPlatformTypeX11EmbedWindowID;
}

// Events and timers come from the host's run loop, found through the plug-in frame.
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
