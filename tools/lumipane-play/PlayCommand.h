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
    // Environment looked at for colours.
    const char* noColor = nullptr;
    const char* colorTerm = nullptr;
    const char* term = nullptr;
    // The folders of installed plug-ins, in UTF-8, looked in for the plug-in after
    // those beside the program: on Linux the folder `make install` put it in and
    // ~/.vst3, on Windows the VST 3 folder the setup program recorded and the
    // common one.
    std::vector<std::string> pluginFolders;
};

// `programPath` locates the bundle built beside the program. Returns the exit
// status: 0 played, 1 file or plug-in unusable or output not written, 2 usage
// error, 130 interrupted.
int runPlayCommand(const std::vector<std::string>& args, const std::string& programPath,
                   const PlayStreams& streams);

} // namespace lumipane::play
