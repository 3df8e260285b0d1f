/*
 * Turns lumipane-play's argument list into a PlayOptions record or a usage message, and holds the
 * help text. parsePlayOptions resets the record and walks the arguments once. It hands each value
 * to a small parser that either writes the engine's zero-based value or refuses. Every output
 * choice goes through setOutput, so only one window or picture output can be picked. Rules that
 * span several options, such as --fps needing --video, are left to checkCombinations, which runs
 * last on the finished record and the list of option names seen.
 */
#include "PlayOptions.h"

#include "LcdColors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace lumipane::play {

// Printed as is; the ranges and option names here are the ones the parsers below enforce, so a
// change to one should be mirrored in the other.
const char* const kPlayUsage =
    "usage: lumipane-play [options] FILE\n"
    "       lumipane-play --window\n"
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
    "  --plugin PATH         the LUMIPANE.vst3 bundle (default: the one beside this\n"
    "                        program, then the installed one: ../lib/vst3 from\n"
    "                        this program's folder, ~/.vst3, on Windows the VST3\n"
    "                        folder in Common Files)\n"
    "\n"
    "The plug-in's own editor, instead of text:\n"
    "  --window              show the editor in a window and play in real time\n"
    "                        (Space pauses; close the window or Ctrl-C to end);\n"
    "                        without FILE, the editor alone, to draw and export\n"
    "                        pages and texts without a DAW\n"
    "  --png DIR             write the editor's picture (480 x 288) into the folder\n"
    "                        DIR, made if missing, as frame-NNNNN-SSSSS.SSSs.png,\n"
    "                        one per change of the display, or only at the --at times\n"
    "  --gif FILE            write the display as an animated GIF\n"
    "  --video FILE          write the display as a video (Linux only for now): FILE\n"
    "                        ending in .mp4 (H.264), .webm (VP9) or .mkv (H.264)\n"
    "  --fps N               frames per second of the video (1..120, default 30)\n"
    "  --audio REC           a recording of the song (WAV, FLAC, MP3, Ogg, M4A) as\n"
    "                        the video's sound, its start at the song's start\n"
    "  --audio-offset S      song time of the recording's start (seconds, may be\n"
    "                        negative)\n"
    "  --from S, --to S      the part of the song to picture (seconds)\n"
    "  --scale 1|2           picture size: 1 (480 x 288) or 2 (960 x 576)\n"
    "  --force               replace existing picture files\n"
    "  --verbose             also say how many colours the GIF drew with the\n"
    "                        nearest of its 256\n"
    "\n"
    "Settings of the plug-in, for every output:\n"
    "  --color NAME|N        backlight: Orange, O-Yellow, Yellow, Y-Green, Green,\n"
    "                        B-Green, Cyan, G-Blue, Blue, B-Violet, Violet, Magenta,\n"
    "                        R-Violet, Red, W-Gray, D-Gray, or its number 1..16\n"
    "  --contrast N          LCD contrast 1..16\n"
    "  --layout dots|text    main display: \"Dot Matrix\" or \"Dot Matrix + Text\"\n"
    "  --help                show this help\n"
    "  --version             the version of LUMIPANE that lumipane-play comes with\n"
    "\n"
    "On a terminal the display is animated in place; otherwise each change of the\n"
    "display is printed as a text frame with its song time.\n"
    "Exit status: 0 played, 1 the file or plug-in could not be used, 2 usage error.\n";

// Only the text after the last dot counts, and only when no slash or backslash follows it, so a
// dot in a folder name is never read as the extension: "out.d/clip" gives empty, "Clip.MP4" is
// lowered to ".mp4" and gives "mp4".
std::string videoContainerFor(const std::string& path) {
    const size_t dot = path.find_last_of("./\\");
    std::string extension = dot != std::string::npos && path[dot] == '.' ? path.substr(dot) : "";
    // Going through unsigned char keeps bytes above 127 out of tolower's negative, undefined
    // range.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".mp4")
        return "mp4";
    if (extension == ".webm")
        return "webm";
    if (extension == ".mkv")
        return "matroska";
    return {};
}

namespace {

// Reads non-negative seconds with strtod and rounds them to milliseconds, e.g. "2.5" gives 2500.
// The whole text must be consumed, so "2s" and "2 " fail. NaN, infinities, negatives and anything
// past kMaxAtMillis also fail, and millis is then left untouched.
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

// For the last item comma is npos, and substr clamps the length, so that item reads to the end. An
// empty item, as in "1,,2" or a trailing comma, fails through parseSeconds.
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

// Maps the shown device number to the engine's zero-based one: "1" gives 0, "32" gives 31, and
// thru in three spellings gives kAnyDevice. Only one or two digits pass, so signs, spaces and
// "007" fail.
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

// Shared by --contrast and numeric --color: one or two digits in 1..16, stored as 0..15. "16"
// gives 15, while "0" or "17" fail and leave value unchanged.
bool parseShownNumber(const std::string& text, int& value) {
    if (text.empty() || text.size() > 2 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int shown = std::atoi(text.c_str());
    if (shown < 1 || shown > 16)
        return false;
    value = shown - 1;
    return true;
}

// A number is tried first, then the names in lcdColorTable, compared without regard to case; the
// index of the matching entry is stored.
bool parseColor(const std::string& text, int& color) {
    if (parseShownNumber(text, color))
        return true;
    for (int i = 0; i < kLcdColorCount; ++i) {
        const std::string name = lcdColorTable[i].name;
        // Comparing sizes first keeps std::equal from reading past the end of text.
        if (name.size() == text.size() &&
            std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            color = i;
            return true;
        }
    }
    return false;
}

// Terminal is the default and means nothing has been chosen yet. Repeating the same output is
// allowed, so a second --png only replaces the path; two different outputs are a usage error.
bool setOutput(PlayOptions& options, PlayOutput output, std::string& error) {
    if (options.output != PlayOutput::Terminal && options.output != output) {
        error = "choose one of --window, --png, --gif and --video";
        return false;
    }
    options.output = output;
    return true;
}

// Options that only make sense with some outputs, checked once all are known.
bool checkCombinations(const PlayOptions& options, const std::vector<std::string>& given,
                       std::string& error) {
    // given holds option names with any =value cut off, so "--from=3" is found as "--from".
    auto was = [&](const char* name) {
        return std::find(given.begin(), given.end(), name) != given.end();
    };
    const bool pictures = options.output == PlayOutput::Png || options.output == PlayOutput::Gif ||
                          options.output == PlayOutput::Video;
    for (const char* name : {"--force", "--scale", "--from", "--to"}) {
        if (was(name) && !pictures) {
            error = std::string(name) + " needs --png, --gif or --video";
            return false;
        }
    }
    if (was("--verbose") && options.output != PlayOutput::Png &&
        options.output != PlayOutput::Gif) {
        error = "--verbose needs --png or --gif";
        return false;
    }
    for (const char* name : {"--fps", "--audio", "--audio-offset"}) {
        if (was(name) && options.output != PlayOutput::Video) {
            error = std::string(name) + " needs --video";
            return false;
        }
    }
    // audioPath is empty exactly when --audio was not given, since an empty --audio value is
    // already refused while parsing.
    if (was("--audio-offset") && options.audioPath.empty()) {
        error = "--audio-offset needs --audio";
        return false;
    }
    // Known from the command line alone, so a usage mistake like any other.
    if (options.output == PlayOutput::Video && videoContainerFor(options.outputPath).empty()) {
        error = options.outputPath + ": " + kVideoNameRule;
        return false;
    }
    // --at picks single moments, which suits text frames and PNG files; the GIF, video and window
    // outputs use --from and --to instead.
    if (options.output == PlayOutput::Video && !options.atMillis.empty()) {
        error = "--at cannot be used with --video (use --from and --to)";
        return false;
    }
    if (options.output == PlayOutput::Gif && !options.atMillis.empty()) {
        error = "--at cannot be used with --gif (use --from and --to)";
        return false;
    }
    if (options.output == PlayOutput::Window && !options.atMillis.empty()) {
        error = "--at cannot be used with --window";
        return false;
    }
    if (options.output == PlayOutput::Window && was("--fast")) {
        error = "--fast cannot be used with --window";
        return false;
    }
    // toMillis stays -1 unless --to was given, so this only checks an explicit end: --from 5 --to
    // 5 fails, while --from 5 alone passes.
    if (options.toMillis >= 0 && options.toMillis <= options.fromMillis) {
        error = "--to must be later than --from";
        return false;
    }
    return true;
}

} // namespace

// Options may be repeated, with the last value winning. The exceptions are --at, whose times
// accumulate, and the output choice, which setOutput guards.
bool parsePlayOptions(const std::vector<std::string>& args, PlayOptions& options,
                      std::string& error) {
    options = PlayOptions{};
    std::vector<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasInlineValue = false;
        // Only arguments starting with -- may carry =value. It is split off before matching, so
        // "--fps=60" is handled as --fps with the value "60".
        if (arg.rfind("--", 0) == 0) {
            if (const size_t equals = arg.find('='); equals != std::string::npos) {
                value = arg.substr(equals + 1);
                arg.resize(equals);
                hasInlineValue = true;
            }
        }
        // Uses the inline value when there is one. Otherwise it consumes the next argument,
        // whatever it looks like, and moves i past it, so the loop's increment lands on the
        // argument after the value.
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
        if (arg.rfind("--", 0) == 0)
            given.push_back(arg);
        // These flags refuse an inline value such as "--force=1" rather than ignoring it.
        if (arg == "--window" || arg == "--force" || arg == "--verbose") {
            if (hasInlineValue) {
                error = arg + " takes no value";
                return false;
            }
            if (arg == "--force")
                options.force = true;
            else if (arg == "--verbose")
                options.verbose = true;
            else if (!setOutput(options, PlayOutput::Window, error))
                return false;
        } else if (arg == "--png" || arg == "--gif" || arg == "--video") {
            if (!takeValue())
                return false;
            if (value.empty()) {
                error = arg + " needs a path";
                return false;
            }
            const PlayOutput output = arg == "--png"   ? PlayOutput::Png
                                      : arg == "--gif" ? PlayOutput::Gif
                                                       : PlayOutput::Video;
            if (!setOutput(options, output, error))
                return false;
            options.outputPath = value;
        } else if (arg == "--fps") {
            if (!takeValue())
                return false;
            // Allowing at most three digits keeps atoi far from overflow before the range check
            // against kMaxVideoFps.
            if (value.empty() || value.size() > 3 ||
                !std::all_of(value.begin(), value.end(),
                             [](char c) { return c >= '0' && c <= '9'; }) ||
                std::atoi(value.c_str()) < 1 || std::atoi(value.c_str()) > kMaxVideoFps) {
                error =
                    "--fps must be 1.." + std::to_string(kMaxVideoFps) + ", not '" + value + "'";
                return false;
            }
            options.videoFps = std::atoi(value.c_str());
        } else if (arg == "--audio") {
            if (!takeValue())
                return false;
            if (value.empty()) {
                error = "--audio needs a path";
                return false;
            }
            options.audioPath = value;
        } else if (arg == "--audio-offset") {
            if (!takeValue())
                return false;
            int64_t millis = 0;
            // parseSeconds refuses signs, so a leading minus is taken off here and put back on the
            // result: "-1.5" gives -1500, and "--2" fails because what remains still starts with a
            // minus.
            const bool negative = !value.empty() && value[0] == '-';
            if (!parseSeconds(negative ? value.substr(1) : value, millis)) {
                error = "--audio-offset needs seconds (-36000 to 36000), not '" + value + "'";
                return false;
            }
            options.audioOffsetMillis = negative ? -millis : millis;
        } else if (arg == "--from" || arg == "--to") {
            if (!takeValue())
                return false;
            int64_t millis = 0;
            if (!parseSeconds(value, millis)) {
                error = arg + " needs a song time in seconds (0 to 36000), not '" + value + "'";
                return false;
            }
            (arg == "--from" ? options.fromMillis : options.toMillis) = millis;
        } else if (arg == "--scale") {
            if (!takeValue())
                return false;
            if (value != "1" && value != "2") {
                error = "--scale must be 1 or 2, not '" + value + "'";
                return false;
            }
            options.scale = value == "2" ? 2 : 1;
        } else if (arg == "--color") {
            if (!takeValue())
                return false;
            if (!parseColor(value, options.lcdColor)) {
                error = "--color must be a colour name (Orange .. D-Gray) or 1..16, not '" + value +
                        "'";
                return false;
            }
        } else if (arg == "--contrast") {
            if (!takeValue())
                return false;
            if (!parseShownNumber(value, options.lcdContrast)) {
                error = "--contrast must be 1..16, not '" + value + "'";
                return false;
            }
        } else if (arg == "--layout") {
            if (!takeValue())
                return false;
            if (value == "dots")
                options.layout = PlayLayout::Dots;
            else if (value == "text")
                options.layout = PlayLayout::Text;
            else {
                error = "--layout must be dots or text, not '" + value + "'";
                // The level bars are not a layout of their own: both draw them.
                if (value == "bars")
                    error += " (both layouts show the level bars)";
                return false;
            }
        } else if (arg == "--realtime" || arg == "--fast") {
            if (hasInlineValue) {
                error = arg + " takes no value";
                return false;
            }
            // 1 or 0 replaces the default -1, which would leave the choice to whether standard
            // output is a terminal; the later of --realtime and --fast wins.
            options.realtime = arg == "--realtime" ? 1 : 0;
        } else if (arg == "--format") {
            if (!takeValue())
                return false;
            if (value == "r" || value == "R")
                options.sysexFormat = SysexFormat::RFormat;
            else if (value == "y" || value == "Y")
                options.sysexFormat = SysexFormat::YFormat;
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
            // "--" makes the next argument the file even if it starts with '-', and at the end of
            // the list it just ends parsing. Only that one argument is taken this way; parsing of
            // options resumes after it.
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
    // Sorting and dropping repeats gives the ordered, repeat-free list PlayOptions promises,
    // whatever order the --at lists came in: "--at 3,1 --at 1" becomes 1000, 3000.
    std::sort(options.atMillis.begin(), options.atMillis.end());
    options.atMillis.erase(std::unique(options.atMillis.begin(), options.atMillis.end()),
                           options.atMillis.end());
    // The editor in a window is also where pages are drawn: it needs no song.
    if (options.songPath.empty() && options.output != PlayOutput::Window) {
        error = "no file to play";
        return false;
    }
    // Run last, so that every rule sees the final output and values whatever order the options
    // were given in.
    return checkCombinations(options, given, error);
}

} // namespace lumipane::play
