/*
 * Reaches the desktop clipboard by spawning command-line tools: wl-copy and wl-paste under
 * Wayland, otherwise xclip or xsel under X11, each found by scanning the search path. Every call
 * picks its tools again from the environment. runTool then spawns the tool with its standard
 * streams on pipes or /dev/null, writes the text or reads the output under one deadline, and reaps
 * the child, killing it when time runs out. SIGPIPE is blocked only around writes, and the text
 * that is read back is cut at kClipboardTextLimit bytes.
 */
#ifndef _WIN32

#include "ClipboardLinux.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, passed unchanged to each spawned tool.
extern char** environ;

namespace lumipane {

namespace {

using Clock = std::chrono::steady_clock;

// A clipboard text beyond this is cut: a message needs at most 74 pairs, and
// the cap keeps a huge clipboard from filling memory.
constexpr std::size_t kClipboardTextLimit = 1 << 20;

// Only regular files with execute permission count, so a directory that has the tool's name is
// passed over.
bool isExecutableFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Returns the first entry, left to right, that holds an executable file of that name. Example: for
// "/usr/bin::/bin" it tries /usr/bin/name, skips the empty middle entry, then tries /bin/name.
std::optional<std::string> findTool(std::string_view name, std::string_view searchPath) {
    std::size_t start = 0;
    // The <= lets the entry after the last colon, or a path with no colon, be tried; an empty path
    // ends after skipping one empty entry.
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string_view::npos)
            end = searchPath.size();
        // An empty entry would mean the working directory; never run tools from there.
        if (end > start) {
            std::string candidate(searchPath.substr(start, end - start));
            candidate += '/';
            candidate += name;
            if (isExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// An unset variable and an empty one are treated alike, so an exported but empty WAYLAND_DISPLAY
// does not select Wayland.
bool isSet(const char* value) {
    return value != nullptr && value[0] != '\0';
}

int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at 0, so a deadline that has passed never gives poll a negative timeout, which would
    // mean wait forever.
    return left > 0 ? int(left) : 0;
}

struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        // O_CLOEXEC keeps both ends out of the tool; only the end that is duplicated onto its
        // standard stream survives, because the copy made by dup2 does not carry the flag.
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    static void closeEnd(int& fd) {
        if (fd >= 0)
            close(fd);
        // Setting -1 after closing keeps the destructor from closing the same descriptor again.
        fd = -1;
    }
    ~Pipe() {
        closeEnd(read);
        closeEnd(write);
    }
};

// Waits for the child until the deadline, then kills it. True when it exited
// with status 0 (or when the host reaps children itself and the status is lost).
bool finishChild(pid_t child, Clock::time_point deadline) {
    for (;;) {
        int status = 0;
        // WNOHANG lets the loop check the deadline between checks instead of blocking on a tool
        // that never exits.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return errno == ECHILD;
        if (Clock::now() >= deadline) {
            kill(child, SIGKILL);
            // The blocking wait after SIGKILL reaps the child, so no zombie is left.
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        const timespec pause{0, 2'000'000};
        nanosleep(&pause, nullptr);
    }
}

// Writes all of `data` to a non-blocking pipe until the deadline. SIGPIPE is
// held back on this thread so a tool that quits early can't end the host.
bool writeAll(int fd, std::string_view data, Clock::time_point deadline) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // With SIGPIPE blocked, a write to a pipe whose reader is gone fails with EPIPE instead of
    // raising the signal.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    // Recorded so that only a SIGPIPE raised by this call is taken below, and not one already
    // pending for the thread.
    const bool wasPending = [&] {
        sigset_t pending;
        sigpending(&pending);
        return sigismember(&pending, SIGPIPE) == 1;
    }();
    bool ok = true;
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n > 0) {
            written += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The pipe is full: wait for room until the deadline. A timeout, a poll error or a
        // zero-byte write all end in failure.
        if (n < 0 && errno == EAGAIN) {
            pollfd waitFor{fd, POLLOUT, 0};
            const int left = millisecondsLeft(deadline);
            if (left > 0 && poll(&waitFor, 1, left) > 0)
                continue;
        }
        ok = false;
        break;
    }
    // A failed write may have left SIGPIPE pending; taking it with a zero wait keeps it from being
    // delivered when the old mask comes back.
    if (!ok && !wasPending) {
        const timespec noWait{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

// Runs a tool with `input` on its standard input (or none) and collects its
// standard output when `output` is given. Everything the tool leaves open
// (xclip and wl-copy stay behind to serve the selection) points at /dev/null,
// so nothing of ours is held after the call.
bool runTool(const std::vector<std::string>& arguments, const std::string_view* input,
             std::string* output, int timeoutMilliseconds) {
    Pipe toChild, fromChild;
    // Pipes are opened only for the streams in use, and a failure here returns before anything is
    // spawned.
    if ((input && !toChild.open()) || (output && !fromChild.open()))
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input)
        posix_spawn_file_actions_adddup2(&actions, toChild.read, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, fromChild.write, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Standard error always goes to /dev/null, so the tool's messages never reach the host's
    // stream.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // The tool starts with default signal handling whatever the host set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // argv points into `arguments`, which outlives the spawn; argv[0] must be a full path, since
    // posix_spawn does not search PATH.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return false;

    // One deadline, starting after the spawn, covers writing, reading and waiting for the exit
    // together.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    bool ok = true;
    if (input) {
        // The parent drops its copy of the read end, so once the tool exits nothing is left
        // reading the pipe.
        Pipe::closeEnd(toChild.read);
        // Non-blocking, so writeAll can give up at the deadline instead of hanging on a full pipe.
        fcntl(toChild.write, F_SETFL, O_NONBLOCK);
        ok = writeAll(toChild.write, *input, deadline);
        // Closing the write end gives the tool end of input.
        Pipe::closeEnd(toChild.write);
    }
    if (output) {
        // Without closing the parent's write end, read would never see end of file after the tool
        // exits.
        Pipe::closeEnd(fromChild.write);
        char buffer[4096];
        for (;;) {
            pollfd waitFor{fromChild.read, POLLIN, 0};
            const int left = millisecondsLeft(deadline);
            const int ready = left > 0 ? poll(&waitFor, 1, left) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0) {
                ok = false; // time is up: finishChild kills the tool
                break;
            }
            const ssize_t n = read(fromChild.read, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes means end of output; a read error also ends the loop but keeps ok, so the
            // exit status decides.
            if (n <= 0)
                break;
            output->append(buffer, std::size_t(n));
            // Example: a 2 MiB clipboard is cut to 1,048,576 bytes, and the tool is killed; the
            // cut text counts as success whatever the exit status.
            if (output->size() >= kClipboardTextLimit) {
                output->resize(kClipboardTextLimit);
                kill(child, SIGKILL);
                finishChild(child, deadline);
                return true;
            }
        }
    }
    // After a failure the deadline is now, so a tool that is still running is killed at once.
    const bool exited = finishChild(child, ok ? deadline : Clock::now());
    return ok && exited;
}

} // namespace

std::optional<ClipboardCommands> chooseClipboardCommands(const char* waylandDisplay,
                                                         const char* x11Display,
                                                         std::string_view searchPath) {
    // Wayland is tried first and needs both wl-copy and wl-paste. If either is missing, an X11
    // display is tried, with xclip preferred over xsel; no display or no tool gives nullopt.
    if (isSet(waylandDisplay)) {
        auto copy = findTool("wl-copy", searchPath);
        auto paste = findTool("wl-paste", searchPath);
        if (copy && paste)
            return ClipboardCommands{{*copy, "--type", "text/plain"},
                                     {*paste, "--no-newline", "--type", "text"}};
    }
    if (isSet(x11Display)) {
        if (auto xclip = findTool("xclip", searchPath))
            return ClipboardCommands{{*xclip, "-selection", "clipboard", "-in"},
                                     {*xclip, "-selection", "clipboard", "-out"}};
        if (auto xsel = findTool("xsel", searchPath))
            return ClipboardCommands{{*xsel, "--clipboard", "--input"},
                                     {*xsel, "--clipboard", "--output"}};
    }
    return std::nullopt;
}

LinuxClipboard::LinuxClipboard(int timeoutMilliseconds, std::optional<std::string> searchPath)
    : timeoutMilliseconds_(timeoutMilliseconds), searchPath_(std::move(searchPath)) {}

// Looked up on every call: a desktop session may start or change while the
// plug-in is loaded.
std::optional<ClipboardCommands> LinuxClipboard::commands() const {
    const char* path = std::getenv("PATH");
    // A search path given at construction overrides PATH; with neither, the empty path finds no
    // tool, and both operations fail.
    const std::string_view searchPath = searchPath_ ? std::string_view(*searchPath_)
                                        : path      ? std::string_view(path)
                                                    : std::string_view();
    return chooseClipboardCommands(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"),
                                   searchPath);
}

bool LinuxClipboard::placeText(std::string_view text) {
    const auto tools = commands();
    // Only the copy tool runs: the text goes to its standard input, and its output is discarded.
    return tools && runTool(tools->copy, &text, nullptr, timeoutMilliseconds_);
}

bool LinuxClipboard::readText(std::string& text) {
    const auto tools = commands();
    if (!tools)
        return false;
    std::string output;
    if (!runTool(tools->paste, nullptr, &output, timeoutMilliseconds_))
        return false;
    // `text` is replaced only on success, so a failed read leaves the caller's string as it was.
    text = std::move(output);
    return true;
}

std::unique_ptr<Clipboard> makeSystemClipboard() {
    return std::make_unique<LinuxClipboard>();
}

} // namespace lumipane

#endif
