// lumipane-play: plays a MIDI, SysEx or hex text file into the LUMIPANE
// plug-in and shows its display in the terminal.

#include "PlayCommand.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string programPath = length > 0 ? std::string(self, size_t(length)) : argv[0];

    lumipane::play::PlayStreams streams;
    streams.outIsTerminal = isatty(STDOUT_FILENO) == 1;
    streams.errIsTerminal = isatty(STDERR_FILENO) == 1;
    streams.noColor = std::getenv("NO_COLOR");
    streams.colorTerm = std::getenv("COLORTERM");
    streams.term = std::getenv("TERM");
#ifdef LUMIPANE_INSTALLED_VST3_DIR
    // Installed by `make install`: where it put the plug-in, whatever VST3_DIR was.
    streams.pluginFolders.push_back(LUMIPANE_INSTALLED_VST3_DIR);
#endif
    if (const char* home = std::getenv("HOME"); home && *home)
        streams.pluginFolders.push_back(std::string(home) + "/.vst3");
    return lumipane::play::runPlayCommand(args, programPath, streams);
}
