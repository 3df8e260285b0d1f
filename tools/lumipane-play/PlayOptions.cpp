#include "PlayOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumipane::play {

const char* const kPlayUsage =
    "usage: lumipane-play [options] FILE\n"
    "Plays FILE into the LUMIPANE plug-in and shows its display.\n"
    "FILE is a Standard MIDI File (.mid, .midi), a SysEx file (.syx) or a text\n"
    "file of hex SysEx lines (.txt); SysEx and text messages play a sixteenth\n"
    "note apart.\n"
    "\n"
    "  --format r|y          display messages to decode: R-Format or Y-Format\n"
    "  --device N|thru       device number as the plug-in shows it (1..32 in\n"
    "                        R-Format, 1..16 in Y-Format), or thru for any\n"
    "  --realtime            play in real time (the default on a terminal)\n"
    "  --fast                play as fast as possible (the default otherwise)\n"
    "  --at S[,S...]         print the display only at these song times (seconds)\n"
    "  --plugin PATH         the LUMIPANE.vst3 bundle (default: the one built beside\n"
    "                        this program, then ~/.vst3/LUMIPANE.vst3)\n"
    "  --help                show this help\n"
    "\n"
    "On a terminal the display is animated in place; otherwise each change of the\n"
    "display is printed as a text frame with its song time.\n"
    "Exit status: 0 played, 1 the file or plug-in could not be used, 2 usage error.\n";

namespace {

bool parseSeconds(const std::string& text, int64_t& millis) {
    if (text.empty())
        return false;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds < 0 ||
        seconds * 1000.0 > double(kMaxAtMillis))
        return false;
    millis = int64_t(std::llround(seconds * 1000.0));
    return true;
}

bool parseAt(const std::string& list, std::vector<int64_t>& times) {
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        int64_t millis = 0;
        if (!parseSeconds(list.substr(start, comma - start), millis))
            return false;
        times.push_back(millis);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

bool parseDevice(const std::string& text, int& deviceId) {
    if (text == "thru" || text == "Thru" || text == "THRU") {
        deviceId = kAnyDevice;
        return true;
    }
    if (text.empty() || text.size() > 2 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int shown = std::atoi(text.c_str());
    if (shown < 1 || shown > 32)
        return false;
    deviceId = shown - 1;
    return true;
}

} // namespace

bool parsePlayOptions(const std::vector<std::string>& args, PlayOptions& options,
                      std::string& error) {
    options = PlayOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasInlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            if (const size_t equals = arg.find('='); equals != std::string::npos) {
                value = arg.substr(equals + 1);
                arg.resize(equals);
                hasInlineValue = true;
            }
        }
        auto takeValue = [&]() -> bool {
            if (hasInlineValue)
                return true;
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--realtime" || arg == "--fast") {
            if (hasInlineValue) {
                error = arg + " takes no value";
                return false;
            }
            options.realtime = arg == "--realtime" ? 1 : 0;
        } else if (arg == "--format") {
            if (!takeValue())
                return false;
            if (value == "r" || value == "R")
                options.sysexFormat = 0;
            else if (value == "y" || value == "Y")
                options.sysexFormat = 1;
            else {
                error = "--format must be r or y, not '" + value + "'";
                return false;
            }
        } else if (arg == "--device") {
            if (!takeValue())
                return false;
            if (!parseDevice(value, options.deviceId)) {
                error = "--device must be 1..32 or thru, not '" + value + "'";
                return false;
            }
        } else if (arg == "--at") {
            if (!takeValue())
                return false;
            if (!parseAt(value, options.atMillis)) {
                error = "--at needs song times in seconds (0 to 36000), separated by commas, "
                        "not '" +
                        value + "'";
                return false;
            }
        } else if (arg == "--plugin") {
            if (!takeValue())
                return false;
            if (value.empty()) {
                error = "--plugin needs a path";
                return false;
            }
            options.pluginPath = value;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            error = "unknown option " + arg;
            return false;
        } else {
            if (arg == "--") {
                if (i + 1 >= args.size())
                    break;
                arg = args[++i];
            }
            if (!options.songPath.empty()) {
                error = "only one file can be played at a time";
                return false;
            }
            options.songPath = arg;
        }
    }
    std::sort(options.atMillis.begin(), options.atMillis.end());
    options.atMillis.erase(std::unique(options.atMillis.begin(), options.atMillis.end()),
                           options.atMillis.end());
    if (!options.help && options.songPath.empty()) {
        error = "no file to play";
        return false;
    }
    return true;
}

} // namespace lumipane::play
