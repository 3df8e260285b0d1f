// The Windows window (a child of the host's HWND, with its timer and input) and the
// Windows file dialogs are not part of this layer yet. Until they are, nothing here
// pretends to have them: no window can be created, and a file selector ends at once
// with no file, as on Linux when no dialog program is installed. The off-screen path
// (drawing, bitmaps, fonts) is complete.

#include "FileDialog.h"
#include "PlatformFrame.h"

namespace lumigui {

std::unique_ptr<IPlatformFrame> createPlatformFrame(CFrame&, void*, PlatformType, EventLoopPtr) {
    return nullptr;
}

std::unique_ptr<IPlatformFileDialog> createPlatformFileDialog() {
    return nullptr;
}

} // namespace lumigui
