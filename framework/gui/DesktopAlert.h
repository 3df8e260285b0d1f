#pragma once
// The desktop's own message box, for what the user must be told outside the editor's
// drawing (a file that was not written). It never blocks the caller: the box shows
// from the event loop and closes on its own; nothing comes back. Implemented once per
// platform; tests put a recorder in its place.

#include "EventLoop.h"

#include <functional>
#include <string>

namespace lumigui {

struct AlertRequest {
    std::string title;
    std::string text; // plain text, UTF-8, line breaks kept
};

// Shows the box through `loop`; false when this desktop has no way to show one.
using AlertPresenter = std::function<bool(const AlertRequest& request, EventLoopPtr loop)>;

// The platform's presenter, or the one set below.
bool showDesktopAlert(const AlertRequest& request, EventLoopPtr loop);
// Replaces the platform's presenter; an empty one restores it.
void setAlertPresenter(AlertPresenter presenter);

bool showPlatformAlert(const AlertRequest& request, EventLoopPtr loop);

} // namespace lumigui
