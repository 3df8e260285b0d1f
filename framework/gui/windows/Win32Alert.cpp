// The message box on Windows: MessageBoxW, modal to the window the user works in. It
// runs its own message loop, so it is shown from a tick of the loop rather than inside
// whatever asked for it.
#include "DesktopAlert.h"
#include "Win32FileDialog.h"

#include <windows.h>

#include <memory>
#include <utility>

namespace lumigui {

bool showPlatformAlert(const AlertRequest& request, EventLoopPtr loop) {
    auto timer = std::make_shared<uint64_t>(0);
    *timer = loop->addTimer(1, [loop, timer, request] {
        // One tick only.
        if (!*timer)
            return;
        // Removing the timer may drop this callback: what it needs is copied first.
        const std::wstring text = wideFromUtf8(request.text);
        const std::wstring title = wideFromUtf8(request.title);
        const EventLoopPtr keep = loop;
        keep->removeTimer(std::exchange(*timer, 0));
        MessageBoxW(GetActiveWindow(), text.c_str(), title.c_str(),
                    MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    });
    return *timer != 0;
}

} // namespace lumigui
