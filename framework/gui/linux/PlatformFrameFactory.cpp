/*
 * Creates no platform frame here: every call returns null.
 */
#include "PlatformFrame.h"

namespace lumigui {

std::unique_ptr<IPlatformFrame> createPlatformFrame(CFrame&, void*, PlatformType, EventLoopPtr) {
    return nullptr;
}

} // namespace lumigui
