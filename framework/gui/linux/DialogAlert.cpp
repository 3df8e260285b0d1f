// The message box on Linux: the same dialog program as the file dialogs, left to run
// while the host goes on. Each box's process is kept here until its program ends; a box
// still open when the library is unloaded is closed then, so no handler of the host's
// loop is left pointing into unloaded code.
#include "DesktopAlert.h"
#include "DialogProgram.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace lumigui {
namespace {

std::vector<std::unique_ptr<DialogProcess>>& runningAlerts() {
    static std::vector<std::unique_ptr<DialogProcess>> running;
    return running;
}

} // namespace

bool showPlatformAlert(const AlertRequest& request, EventLoopPtr loop) {
    const std::vector<std::string> arguments = alertArguments(request.title, request.text);
    if (arguments.empty())
        return false;
    auto process = std::make_unique<DialogProcess>();
    DialogProcess* const box = process.get();
    // Dropped from its own end: nothing of the process is touched after `done`.
    const bool started = box->start(arguments, std::move(loop), [box](int, const std::string&) {
        auto& running = runningAlerts();
        running.erase(std::remove_if(running.begin(), running.end(),
                                     [box](const auto& p) { return p.get() == box; }),
                      running.end());
    });
    if (started)
        runningAlerts().push_back(std::move(process));
    return started;
}

} // namespace lumigui
