#pragma once
// lumipane-play from argument list to exit status, with its output streams
// passed in so that tests run it in-process.

#include <cstdio>
#include <string>
#include <vector>

namespace lumipane::play {

struct PlayStreams {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool outIsTerminal = false;
    bool errIsTerminal = false;
    // Environment looked at for colours and the default plug-in location.
    const char* noColor = nullptr;
    const char* colorTerm = nullptr;
    const char* term = nullptr;
    const char* home = nullptr;
    // The system's folder of installed plug-ins, looked in instead of ~/.vst3 (on
    // Windows the common VST3 folder); UTF-8.
    const char* pluginFolder = nullptr;
};

// `programPath` locates the bundle built beside the program. Returns the exit
// status: 0 played, 1 file or plug-in unusable or output not written, 2 usage
// error, 130 interrupted.
int runPlayCommand(const std::vector<std::string>& args, const std::string& programPath,
                   const PlayStreams& streams);

} // namespace lumipane::play
