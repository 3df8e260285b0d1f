#pragma once
// A whole program run as its own process, timed from start to exit, with its peak
// memory sampled from /proc/<pid>/status (VmHWM) while it runs: wait4's figure would
// include the benchmark's own pages, which the child inherits before exec.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace lumipane::bench {

struct ProcessRun {
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of the process
    long peakKilobytes = 0;
    int exitStatus = -1;
};

inline long sampledPeakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

// Runs argv in `dir` with its output streams discarded; times it from start to exit.
inline ProcessRun runMeasured(const std::vector<std::string>& argv,
                              const std::filesystem::path& dir) {
    ProcessRun run;
    // Closed on exec: once the parent reads end-of-file the child's memory is its own.
    int execSeen[2];
    if (pipe2(execSeen, O_CLOEXEC) != 0)
        return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0 || !std::freopen("/dev/null", "w", stdout))
            _exit(126);
        std::vector<char*> raw;
        for (const std::string& arg : argv)
            raw.push_back(const_cast<char*>(arg.c_str()));
        raw.push_back(nullptr);
        execvp(raw[0], raw.data());
        _exit(127);
    }
    close(execSeen[1]);
    char ignored;
    while (read(execSeen[0], &ignored, 1) > 0) {
    }
    close(execSeen[0]);
    int status = 0;
    for (;;) {
        rusage usage{};
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) {
            run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            break;
        }
        if (done < 0)
            break;
        run.peakKilobytes = std::max(run.peakKilobytes, sampledPeakKilobytes(child));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace lumipane::bench
