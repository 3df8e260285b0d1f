#pragma once
// Runs a shell command line in a folder and collects what it prints, for the tests
// that take the editor's files through this build's programs.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace lumipane::test {

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

// Standard output only; a test that wants standard error adds "2>&1".
inline ProgramRun runIn(const std::string& folder, const std::string& commandLine) {
    ProgramRun run;
    const std::string command = "cd '" + folder + "' && " + commandLine;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace lumipane::test
