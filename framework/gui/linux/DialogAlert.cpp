// The message box on Linux: the same dialog program as the file dialogs, left to run
// while the host goes on; the process object lives until the program has ended.
#include "DesktopAlert.h"
#include "DialogProgram.h"

#include <memory>

namespace lumigui {

bool showPlatformAlert(const AlertRequest& request, EventLoopPtr loop) {
    const std::vector<std::string> arguments = alertArguments(request.title, request.text);
    if (arguments.empty())
        return false;
    auto* process = new DialogProcess;
    // Deleted from its own end: nothing of the process is touched after `done`.
    const bool started = process->start(arguments, std::move(loop),
                                        [process](int, const std::string&) { delete process; });
    if (!started)
        delete process;
    return started;
}

} // namespace lumigui
