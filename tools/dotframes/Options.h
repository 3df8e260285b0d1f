#pragma once
// dotframes' command line: `dotframes [options] INPUT... -o OUT`.

#include <filesystem>
#include <string>
#include <vector>

#include "FrameStream.h"
#include "PageMessages.h"

namespace dotframes {

struct Options {
    std::vector<std::filesystem::path> inputs;
    std::filesystem::path output; // empty: --preview only
    StreamOptions stream;
    MessageFormat format = MessageFormat::R;
    int pageIndex = 0;           // --page 1..10, less one
    double framesPerSecond = 10; // of still pictures
    TimeRange range;             // --from, --to
    double tempoBpm = 120;
    bool preview = false;
    bool force = false;    // replace an existing output
    bool progress = false; // a progress bar on the error stream (a terminal)
};

// Parses the arguments after the program name; false with the message in `error`.
bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error);

extern const char* const kUsage;

} // namespace dotframes
