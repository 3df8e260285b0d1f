/*
 * Spawns Xvfb with its descriptor 3 as the write end of a pipe, then reads the display number Xvfb
 * writes there, up to a newline, before the constructor returns. On any failure pid_ or display_
 * keep their defaults, so callers see an empty display. stop() sends SIGTERM and reaps the child;
 * resetting pid_ to -1 makes a second call, or the destructor after a manual stop, do nothing.
 */
#include "XvfbServer.h"

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumipane::testsupport {

XvfbServer::XvfbServer(const char* screen, const std::vector<std::string>& extra) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 copy does not carry close-on-exec, so descriptor 3 survives the exec while the
    // O_CLOEXEC originals stay out of Xvfb.
    posix_spawn_file_actions_adddup2(&actions, report[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // -noreset keeps the server as it is when its last client leaves.
    std::vector<std::string> arguments{"Xvfb",    "-displayfd", "3",    "-nolisten", "tcp",
                                       "-screen", "0",          screen, "-noreset"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, read returns end-of-file if Xvfb exits without writing,
    // instead of blocking.
    close(report[1]);
    if (spawned != 0) {
        pid_ = -1;
        close(report[0]);
        return;
    }
    // Xvfb writes its display number when it is ready for clients.
    std::string number;
    pollfd waitFor{report[0], POLLIN, 0};
    char c;
    // Each byte may wait up to 10 s; a timeout or end-of-file stops the loop with whatever digits
    // have arrived.
    while (poll(&waitFor, 1, 10000) > 0 && read(report[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(report[0]);
    if (!number.empty())
        display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    stop();
}

void XvfbServer::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

} // namespace lumipane::testsupport
