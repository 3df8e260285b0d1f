#include "DialogProgram.h"

#include "FileSelector.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumigui {

std::string findProgram(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    const std::string folders = path;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + program;
            struct stat info {};
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

namespace {
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}
} // namespace

std::vector<std::string> zenityArguments(const std::string& zenityPath, const DialogRequest& r) {
    std::vector<std::string> args{zenityPath, "--file-selection"};
    if (!r.title.empty())
        args.push_back("--title=" + r.title);
    if (r.save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    if (r.multiple) {
        args.push_back("--multiple");
        args.push_back("--separator=\n");
    }
    const std::string start = joinPath(r.initialDirectory, r.save ? r.defaultSaveName : "");
    if (!start.empty())
        args.push_back("--filename=" + start);
    // zenity preselects the first filter.
    for (const DialogType& t : r.types)
        args.push_back("--file-filter=" + t.description + " | *." + t.extension);
    return args;
}

std::vector<std::string> kdialogArguments(const std::string& kdialogPath, const DialogRequest& r) {
    std::vector<std::string> args{kdialogPath};
    if (!r.title.empty()) {
        args.push_back("--title");
        args.push_back(r.title);
    }
    args.push_back(r.save ? "--getsavefilename" : "--getopenfilename");
    std::string start = joinPath(r.initialDirectory, r.save ? r.defaultSaveName : "");
    args.push_back(start.empty() ? "." : start);
    // One "Description (*.ext)" per line; kdialog preselects the first.
    std::string filter;
    for (const DialogType& t : r.types)
        filter += (filter.empty() ? "" : "\n") + t.description + " (*." + t.extension + ")";
    if (!filter.empty())
        args.push_back(filter);
    if (r.multiple) {
        args.push_back("--multiple");
        args.push_back("--separate-output");
    }
    return args;
}

std::vector<std::string> dialogArguments(const DialogRequest& request) {
    if (std::string zenity = findProgram("zenity"); !zenity.empty())
        return zenityArguments(zenity, request);
    if (std::string kdialog = findProgram("kdialog"); !kdialog.empty())
        return kdialogArguments(kdialog, request);
    return {};
}

std::vector<std::string> alertArguments(const std::string& title, const std::string& text) {
    if (std::string zenity = findProgram("zenity"); !zenity.empty())
        return {zenity, "--error", "--no-markup", "--title=" + title, "--text=" + text};
    if (std::string kdialog = findProgram("kdialog"); !kdialog.empty())
        return {kdialog, "--title", title, "--error", text};
    return {};
}

std::vector<std::string> parseDialogAnswer(const std::string& output, const DialogRequest& r) {
    std::vector<std::string> paths;
    if (!r.multiple) {
        // One path, which may itself hold line breaks: all but the line end the program
        // adds. Cutting at the first break would name a file the user never chose.
        std::string path = output;
        if (!path.empty() && path.back() == '\n')
            path.pop_back();
        if (!path.empty())
            paths.push_back(path);
    } else {
        size_t start = 0;
        while (start < output.size()) {
            size_t end = output.find('\n', start);
            if (end == std::string::npos)
                end = output.size();
            std::string line = output.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                paths.push_back(line);
            start = end + 1;
        }
    }
    if (r.save && !r.defaultExtension.empty())
        for (std::string& path : paths) {
            const size_t slash = path.rfind('/');
            const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            if (name.find('.') == std::string::npos)
                path += "." + r.defaultExtension;
        }
    return paths;
}

namespace {

// Collects `child` if it ends within `waitMs`; true once it is collected or
// can no longer be (the host reaps children itself).
bool collectWithin(pid_t child, int waitMs) {
    for (int waited = 0;; waited += 5) {
        const pid_t result = waitpid(child, nullptr, WNOHANG);
        if (result == child || (result < 0 && errno != EINTR))
            return true;
        if (waited >= waitMs)
            return false;
        const timespec pause{0, 5'000'000};
        nanosleep(&pause, nullptr);
    }
}

// Ends a dialog program that is still running without ever blocking for long:
// a polite SIGTERM (with SIGCONT, should it be stopped), then SIGKILL.
void endChild(pid_t child) {
    kill(child, SIGTERM);
    kill(child, SIGCONT);
    if (collectWithin(child, 200))
        return;
    kill(child, SIGKILL);
    // A process stuck in the kernel may outlive even that; then it stays a
    // zombie rather than freeze the host.
    collectWithin(child, 1000);
}

} // namespace

DialogProcess::~DialogProcess() {
    stopWatching();
    // Only reached when the owner goes before the dialog ended.
    if (pid > 0)
        endChild(pid);
}

bool DialogProcess::start(const std::vector<std::string>& arguments, EventLoopPtr eventLoop,
                          Done done) {
    if (arguments.empty() || !eventLoop || pid > 0)
        return false;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        return false;
    }
    pid = child;
    fd = pipeFds[0];
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    loop = std::move(eventLoop);
    onDone = std::move(done);
    watchId = loop->addReadWatch(fd, [this] { onReadable(); });
    if (!watchId) {
        stopWatching();
        endChild(pid);
        pid = -1;
        return false;
    }
    return true;
}

void DialogProcess::onReadable() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        break; // end of file or a read error: the program is done with its answer
    }
    stopWatching();
    reap();
}

void DialogProcess::reap() {
    int status = 0;
    pid_t result;
    do
        result = waitpid(pid, &status, WNOHANG);
    while (result < 0 && errno == EINTR);
    const bool statusLost = result < 0 && errno == ECHILD;
    if (result == 0) {
        // Output closed but the program is still exiting: look again shortly.
        if (!reapTimerId)
            reapTimerId = loop->addTimer(20, [this] { reap(); });
        return;
    }
    if (reapTimerId) {
        loop->removeTimer(reapTimerId);
        reapTimerId = 0;
    }
    pid = -1;
    int exitCode = (result > 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    // A host that ignores SIGCHLD or reaps every child itself leaves no status
    // to collect: an answer ended by its line end is then taken as given.
    if (statusLost && !output.empty() && output.back() == '\n')
        exitCode = 0;
    // The owner may go away inside `done`, so nothing of this object is touched after it.
    Done done = std::move(onDone);
    onDone = nullptr;
    const std::string answer = std::move(output);
    if (done)
        done(exitCode, answer);
}

void DialogProcess::stopWatching() {
    if (watchId) {
        loop->removeReadWatch(watchId);
        watchId = 0;
    }
    if (reapTimerId) {
        loop->removeTimer(reapTimerId);
        reapTimerId = 0;
    }
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

} // namespace lumigui
