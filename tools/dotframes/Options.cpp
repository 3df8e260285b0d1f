/*
 * Turns dotframes' argument list into an Options record, and holds the usage text describing those
 * options. parseOptions walks the arguments once. Anything that is not an option becomes an input
 * path, and options that take a value consume the argument after them. The two local parsers
 * accept a number only when the whole text is one. Checks that depend on several options, such as
 * --threshold against the dither mode or --to against --from, wait until the loop ends, so option
 * order does not affect them. Any failure returns false at once, with the message in error.
 */
#include "Options.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "Files.h"
#include "PageOutput.h"

namespace dotframes {
namespace {

// Accepts the text only when from_chars reads all of it as a finite double: "2.5" gives 2.5, while
// "2.5s", " 2", "", "inf" and "nan" give nothing; from_chars takes no leading plus sign, so "+3"
// is refused too.
std::optional<double> parseNumber(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (failure != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Uses the same whole-text rule for an int, then checks the inclusive range [low, high]. A value
// too large for int makes from_chars report an error, so it is refused like other bad text. "007"
// passes as 7.
std::optional<int> parseWhole(const std::string& text, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (failure != std::errc() || stop != end || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

// parseOptions has no branch for the --help and --version listed here and reports them as unknown
// options.
const char* const kUsage =
    "usage: dotframes [options] INPUT... -o OUT.mid|OUT.txt\n"
    "Turns a picture or an animation into 16 x 16 dot pages for a GS/XG module's\n"
    "display: a Standard MIDI File with each page at its own time, or hex SysEx\n"
    "lines as LUMIPANE exports them (for dotreel or the plug-in's import).\n"
    "\n"
    "INPUT is a picture (PNG, JPEG, BMP, WebP, TIFF), several pictures (frames in\n"
    "order), a folder of numbered PNGs (frame1.png, frame2.png, ... with no gap;\n"
    "lumipane-play --png's frames too), an animated GIF, or a video (MP4, WebM,\n"
    "MKV, MOV, AVI).\n"
    "\n"
    "  -o, --output FILE     .mid/.midi: MIDI file; .txt: hex lines, one message each\n"
    "  --fit                 whole picture, letterboxed (default)\n"
    "  --fill                a centred crop of the picture fills the page\n"
    "  --stretch             whole picture squeezed to the page\n"
    "  --aspect display|square   the shape of a dot: as LUMIPANE's \"Dot Matrix\"\n"
    "                        view draws it, 28 x 15 pixels, so round things stay\n"
    "                        round on the plug-in (default), or square\n"
    "  --dither none|bayer|floyd   plain threshold (default), ordered, or\n"
    "                        Floyd-Steinberg error diffusion\n"
    "  --threshold N|auto    grey level 0..255 at or below which a pixel counts as\n"
    "                        dark (with --dither none); auto: Otsu's level (default)\n"
    "  --invert              light pixels light the dots (default: dark ones do)\n"
    "  --steady N            animations: keep a dot until its brightness moves more\n"
    "                        than N/255 (1..255), so dithered frames do not shimmer\n"
    "  --format r|y          R-Format page messages, each followed by the message\n"
    "                        that shows the page (default), or Y-Format bitmaps\n"
    "  --page N              R-Format page 1..10 (default 1)\n"
    "  --fps N               frame rate of still pictures (default 10)\n"
    "  --from S, --to S      keep only the part of an animation or video from S to\n"
    "                        S seconds; its pages then start at 0\n"
    "  --max-fps N           at most N pages a second; frames in between are\n"
    "                        merged evenly (R-Format keeps up at 12.5, Y at 55.8)\n"
    "  --tempo BPM           tempo of the MIDI file (default 120); times stay\n"
    "  --preview             print the pages as text blocks\n"
    "  --force               replace OUT if it exists\n"
    "  --help                this text\n"
    "  --version             the version of LUMIPANE that dotframes comes with\n"
    "\n"
    "A MIDI cable carries 3,125 bytes a second; a page costs 74 bytes and its show\n"
    "message 11 more, and a GS module needs 40 ms after each. dotframes reports what\n"
    "the stream needs and warns when the module would fall behind.\n"
    "To see the pages as the plug-in draws them: lumipane-play --png DIR OUT.mid\n"
    "Exit status: 0 written, 1 a picture or OUT could not be used, 2 usage error.\n";

// Options arrives holding its defaults, and each recognised option overwrites its field. A
// repeated --dither, --format, --page or --fps keeps the last value, while -o and the fit modes
// refuse a second one. The Given flags record options whose meaning is checked after the loop.
bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error) {
    bool thresholdGiven = false;
    bool pageGiven = false;
    bool fitGiven = false;
    bool onlyInputs = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Anything not starting with '-' is an input, and so are the empty string and a lone "-".
        // After "--" every argument is an input, so a file named "-x.png" can be given as "--
        // -x.png".
        if (onlyInputs || argument.empty() || argument[0] != '-' || argument == "-") {
            options.inputs.push_back(dotreel::pathFromUtf8(argument));
            continue;
        }
        if (argument == "--") {
            onlyInputs = true;
            continue;
        }
        // Takes the next argument as this option's value and moves i past it, whatever it looks
        // like: "-o --fit" makes "--fit" the output path. Returns null, with the message set, when
        // the option is the last argument.
        const auto value = [&]() -> const std::string* {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return nullptr;
            }
            return &arguments[++i];
        };
        // Builds the message from the option, its value and what was expected, e.g. "--page 11:
        // expected a page 1..10", and returns false for the caller to return.
        const auto badValue = [&](const std::string& text, const char* expected) {
            error = argument + " " + text + ": expected " + expected;
            return false;
        };
        if (argument == "-o" || argument == "--output") {
            const std::string* text = value();
            if (text == nullptr)
                return false;
            if (!options.output.empty()) {
                error = "one output only";
                return false;
            }
            options.output = dotreel::pathFromUtf8(*text);
        } else if (argument == "--fit" || argument == "--fill" || argument == "--stretch") {
            if (fitGiven) {
                error = "one of --fit, --fill, --stretch only";
                return false;
            }
            fitGiven = true;
            options.stream.fit = argument == "--fit"    ? FitMode::Fit
                                 : argument == "--fill" ? FitMode::Fill
                                                        : FitMode::Stretch;
        } else if (argument == "--dither") {
            const std::string* text = value();
            if (text == nullptr)
                return false;
            if (*text == "none")
                options.stream.quantise.dither = DitherMode::None;
            else if (*text == "bayer")
                options.stream.quantise.dither = DitherMode::Bayer;
            else if (*text == "floyd")
                options.stream.quantise.dither = DitherMode::Floyd;
            else
                return badValue(*text, "none, bayer or floyd");
        } else if (argument == "--threshold") {
            const std::string* text = value();
            if (text == nullptr)
                return false;
            // Set for auto as well, so "--threshold auto --dither bayer" is refused after the
            // loop.
            thresholdGiven = true;
            if (*text == "auto") {
                options.stream.quantise.threshold = kAutoThreshold;
            } else if (const auto level = parseWhole(*text, 0, 255)) {
                options.stream.quantise.threshold = *level;
            } else {
                return badValue(*text, "a grey level 0..255 or auto");
            }
        } else if (argument == "--aspect") {
            const std::string* text = value();
            if (text == nullptr)
                return false;
            if (*text == "display")
                options.stream.dot = kDisplayDot;
            else if (*text == "square")
                options.stream.dot = kSquareDot;
            else
                return badValue(*text, "display or square");
        } else if (argument == "--force") {
            options.force = true;
        } else if (argument == "--invert") {
            options.stream.quantise.invert = true;
        } else if (argument == "--steady") {
            const std::string* text = value();
            if (text == nullptr)
                return false;
            const auto margin = parseWhole(*text, 1, 255);
            if (!margin)
                return badValue(*text, "a margin 1..255");
            options.stream.steadyMargin = *margin;
        } else if (argument == "--format") {
            const std::string* text = value();
            if (text == nullptr)
                return false;
            if (*text == "r" || *text == "R")
                options.format = MessageFormat::R;
            else if (*text == "y" || *text == "Y")
                options.format = MessageFormat::Y;
            else
                return badValue(*text, "r or y");
        } else if (argument == "--page") {
            const std::string* text = value();
            if (text == nullptr)
                return false;
            const auto page = parseWhole(*text, 1, 10);
            if (!page)
                return badValue(*text, "a page 1..10");
            // Stored zero-based: "--page 3" gives pageIndex 2, within the 0..9 that PageEncoder
            // takes.
            options.pageIndex = *page - 1;
            pageGiven = true;
        } else if (argument == "--fps" || argument == "--max-fps") {
            const std::string* text = value();
            if (text == nullptr)
                return false;
            const auto rate = parseNumber(*text);
            // --fps and --max-fps share this check: the rate must lie in (0, 1000], so 0, -5 and
            // 1e9 are refused.
            if (!rate || *rate <= 0 || *rate > 1000)
                return badValue(*text, "frames a second, above 0 and at most 1000");
            (argument == "--fps" ? options.framesPerSecond : options.stream.maxFramesPerSecond) =
                *rate;
        } else if (argument == "--from" || argument == "--to") {
            const std::string* text = value();
            if (text == nullptr)
                return false;
            const auto seconds = parseNumber(*text);
            // A day is longer than any video; the bound keeps microseconds in range.
            if (!seconds || *seconds < 0 || *seconds > 86400)
                return badValue(*text, "seconds, 0 to 86400");
            (argument == "--from" ? options.range.fromMicros : options.range.toMicros) =
                std::llround(*seconds * 1e6);
        } else if (argument == "--tempo") {
            const std::string* text = value();
            if (text == nullptr)
                return false;
            const auto tempo = parseNumber(*text);
            // A MIDI tempo event holds at most 16,777,215 microseconds a quarter.
            if (!tempo || *tempo < 4 || *tempo > 1000)
                return badValue(*text, "beats a minute, 4 to 1000");
            // At the lower bound of 4 BPM a quarter lasts 60,000,000 / 4 = 15,000,000
            // microseconds, inside that limit; 3 BPM would need 20,000,000.
            options.tempoBpm = *tempo;
        } else if (argument == "--preview") {
            options.preview = true;
        } else {
            error = "unknown option " + argument;
            return false;
        }
    }
    // Checked after the loop, so the two options may come in either order; an explicit --dither
    // none with a threshold passes.
    if (thresholdGiven && options.stream.quantise.dither != DitherMode::None) {
        error = "--threshold applies only with --dither none";
        return false;
    }
    // --page together with --format y is refused in either order. Without --page, pageIndex stays
    // 0, and PageEncoder writes page 0 in Y-Format anyway.
    if (pageGiven && options.format == MessageFormat::Y) {
        error = "--page applies only to R-Format (a Y-Format bitmap has one page)";
        return false;
    }
    // Applies only when toMicros is non-negative, as every --to value is. "--from 5 --to 5" is
    // refused because the range would hold nothing.
    if (options.range.toMicros >= 0 && options.range.toMicros <= options.range.fromMicros) {
        error = "--to must come after --from";
        return false;
    }
    if (options.inputs.empty()) {
        error = "no input picture";
        return false;
    }
    // -o may be left out only when --preview is given.
    if (options.output.empty() && !options.preview) {
        error = "no output: give -o OUT.mid or -o OUT.txt, or --preview";
        return false;
    }
    // outputKindFor judges the name alone; a false result refuses the output before anything is
    // read or written.
    if (!options.output.empty() && !outputKindFor(options.output)) {
        error = "output " + options.output.string() + ": name it .mid or .txt";
        return false;
    }
    return true;
}

} // namespace dotframes
