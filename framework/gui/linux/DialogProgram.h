#pragma once
// File dialogs on Linux: the desktop's dialog program (zenity, else kdialog) runs as a
// child process started with an argument vector (no shell); its answer is read through
// the event loop, so the host never blocks.

#include "EventLoop.h"
#include "FileDialog.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumigui {

// Full path of `program` on PATH, or empty.
std::string findProgram(const std::string& program);
std::vector<std::string> zenityArguments(const std::string& zenityPath, const DialogRequest& r);
std::vector<std::string> kdialogArguments(const std::string& kdialogPath, const DialogRequest& r);
// The argument vector for the first dialog program found; empty when there is none.
std::vector<std::string> dialogArguments(const DialogRequest& request);
// A message box with an OK button: zenity --error, else kdialog --error; empty when
// neither program is there.
std::vector<std::string> alertArguments(const std::string& title, const std::string& text);
// The chosen paths from the program's output: for one selection the whole output less
// its final line end (a name may hold a line break), for several one per line; a
// save name without extension gets the default one.
std::vector<std::string> parseDialogAnswer(const std::string& output, const DialogRequest& r);

class DialogProcess {
  public:
    using Done = std::function<void(int exitCode, const std::string& output)>;
    DialogProcess() = default;
    // Ends a program still running (SIGTERM, then SIGKILL) within about a second.
    ~DialogProcess();
    DialogProcess(const DialogProcess&) = delete;
    DialogProcess& operator=(const DialogProcess&) = delete;

    // Starts `arguments[0]` with its standard output on a pipe watched by `loop`; `done`
    // runs once, after the program ended. False (and no `done`) when it cannot start.
    // Where the host leaves no exit status to collect (SIGCHLD ignored, or children
    // reaped by the host), an answer ended by a line end counts as exit code 0.
    bool start(const std::vector<std::string>& arguments, EventLoopPtr loop, Done done);

  private:
    void onReadable();
    void reap();
    void stopWatching();

    EventLoopPtr loop;
    Done onDone;
    std::string output;
    pid_t pid = -1;
    int fd = -1;
    uint64_t watchId = 0;
    uint64_t reapTimerId = 0;
};

} // namespace lumigui
