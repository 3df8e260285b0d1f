/*
 * Sends each alert to the presenter set by setAlertPresenter, or to the platform's own; with no
 * loop nothing is shown.
 */
#include "DesktopAlert.h"

namespace lumigui {
namespace {
AlertPresenter& replacement() {
    static AlertPresenter presenter;
    return presenter;
}
} // namespace

bool showDesktopAlert(const AlertRequest& request, EventLoopPtr loop) {
    if (!loop)
        return false;
    // An empty std::function tests false, so an empty presenter falls through to the platform.
    if (const AlertPresenter& presenter = replacement())
        return presenter(request, std::move(loop));
    return showPlatformAlert(request, std::move(loop));
}

void setAlertPresenter(AlertPresenter presenter) {
    replacement() = std::move(presenter);
}

} // namespace lumigui
