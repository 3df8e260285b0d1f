#include "PlatformFrame.h"

namespace lumigui {

std::unique_ptr<IPlatformFrame> createPlatformFrame(CFrame&, void*, PlatformType, IEventLoop*) {
    return nullptr;
}

} // namespace lumigui
