/*
 * Runs the lumipane-play command line from arguments to exit status. --help and --version are
 * answered at once. Otherwise the options are parsed, the song is read, the plug-in bundle is
 * found and opened with its display, and the requested settings are applied. Window, video, PNG
 * and GIF output are handed to their own modules; for text output, playSong calls the FrameSink
 * here once per display frame. That sink draws coloured frames in place on a terminal, or prints
 * changed frames as plain text. It stops on SIGINT or a write error through flags that the code
 * after playback reads.
 */
#include "PlayCommand.h"

#include "EditorWindow.h"
#include "FrameText.h"
#include "PictureOutput.h"
#include "PlayOptions.h"
#include "PluginSession.h"
#include "SongFile.h"
#include "SongPlayer.h"
#include "ToolConventions.h"
#include "VideoOutput.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace lumipane::play {
namespace {

// Colour and contrast count up through 16 values.
constexpr int kMaxSettingSteps = 16;
// The device number steps through at most 33 values before it comes round.
constexpr int kMaxDeviceSteps = 34;
// Songs shorter than this finish before a progress line would help.
constexpr int64_t kProgressMinSamples = 20 * kSampleRate;

// Set only by onInterrupt; the sink and the end of runPlayCommand read it.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) {
    interrupted = 1;
}

void reportError(const PlayStreams& streams, const std::string& subject, const std::string& why) {
    std::fprintf(streams.err, "lumipane-play: %s: %s\n", subject.c_str(), why.c_str());
}

// Brings the plug-in to the chosen format and device with the commands its
// configuration view sends; false when the device does not exist in the format.
bool applySettings(PluginSession& session, const PlayOptions& options) {
    // Each LcdColor command moves the colour on by one value; the bound ends the loop when the
    // wanted value never comes up.
    for (int step = 0; options.lcdColor != kKeepSetting && step < kMaxSettingSteps &&
                       session.engine().lcdColor != options.lcdColor;
         ++step)
        session.sendCommand(Command::LcdColor, 1.0);
    for (int step = 0; options.lcdContrast != kKeepSetting && step < kMaxSettingSteps &&
                       session.engine().lcdContrast != options.lcdContrast;
         ++step)
        session.sendCommand(Command::LcdContrast, 1.0);
    if (options.layout != PlayLayout::Keep)
        // The main display's view as the navigation strip records it: index ÷ 15.
        session.sendCommand(Command::ShowMain, options.layout == PlayLayout::Text ? 1.0 / 15 : 0.0);
    // Only one command is sent, and only when the engine's format differs from the one asked for.
    if (options.sysexFormat && session.engine().sysexFormat != *options.sysexFormat)
        session.sendCommand(Command::SysexFormat, 1.0);
    if (options.deviceId == kKeepDevice)
        return true;
    // The check comes before each step, so a device already set costs no command; after
    // kMaxDeviceSteps misses the device is taken as absent.
    for (int step = 0; step < kMaxDeviceSteps; ++step) {
        if (session.engine().deviceId == options.deviceId)
            return true;
        session.sendCommand(Command::DeviceId, 1.0);
    }
    return false;
}

// Pushes out what is buffered; false, reported, when any of the output was not
// written (a full disk, a closed pipe). `seenError` is the errno of a failure
// noticed earlier, 0 for none.
bool outputComplete(const PlayStreams& streams, int seenError) {
    // Cleared so that an errno left by earlier calls is not reported for this flush.
    errno = 0;
    const bool flushed = std::fflush(streams.out) == 0;
    if (flushed && !std::ferror(streams.out))
        return true;
    // A failure the sink saw first, such as a closed pipe, is named ahead of this flush's errno;
    // EIO is used when neither says why.
    const int error = seenError ? seenError : errno ? errno : EIO;
    reportError(streams, "standard output", std::strerror(error));
    return false;
}

bool samePicture(const LcdPicture& a, const LcdPicture& b) {
    // Compares the page, dot rows and text line; the look is not compared.
    return a.shownPage == b.shownPage && std::memcmp(a.rows, b.rows, sizeof a.rows) == 0 &&
           std::memcmp(a.text, b.text, sizeof a.text) == 0;
}

} // namespace

int runPlayCommand(const std::vector<std::string>& args, const std::string& programPath,
                   const PlayStreams& streams) {
    using lumipane::tools::InfoRequest;
    switch (lumipane::tools::infoRequest(args)) {
    case InfoRequest::Help:
        std::fputs(kPlayUsage, streams.out);
        // Help text is checked like any output, so a failed write gives a failure status.
        return outputComplete(streams, 0) ? lumipane::tools::kExitOk
                                          : lumipane::tools::kExitFailure;
    case InfoRequest::Version:
        std::fputs(lumipane::tools::versionText("lumipane-play").c_str(), streams.out);
        return outputComplete(streams, 0) ? lumipane::tools::kExitOk
                                          : lumipane::tools::kExitFailure;
    case InfoRequest::None:
        break;
    }
    PlayOptions options;
    std::string usageError;
    if (!parsePlayOptions(args, options, usageError)) {
        std::fputs(lumipane::tools::usageErrorLine("lumipane-play", usageError).c_str(),
                   streams.err);
        return lumipane::tools::kExitUsage;
    }

    if (options.output == PlayOutput::Video) {
        if (const std::string why = videoUnavailableReason(); !why.empty()) {
            reportError(streams, options.outputPath, why);
            return 1;
        }
    }
    // --window without a song: the editor alone.
    const SongLoad load = options.songPath.empty() ? SongLoad{} : readSongFile(options.songPath);
    if (!load.ok()) {
        reportError(streams, options.songPath, load.error);
        return 1;
    }
    if (!load.warning.empty())
        reportError(streams, options.songPath, load.warning);
    std::string bundle = options.pluginPath;
    if (bundle.empty()) {
        // The folders come from the program's own location and the folders in streams; all of them
        // are listed when none holds the bundle.
        const std::vector<std::string> folders = bundleFolders(programPath, streams.pluginFolders);
        bundle = findBundle(folders);
        if (bundle.empty()) {
            std::string searched;
            for (const std::string& folder : folders)
                searched += (searched.empty() ? "" : ", ") + folder;
            reportError(streams, "LUMIPANE.vst3",
                        "not found in " + searched + " (give --plugin PATH)");
            return 1;
        }
    }
    const bool pictures = options.output != PlayOutput::Terminal;
    // Window output always runs in real time and the file outputs never do. Terminal output
    // follows options.realtime, or, when that is negative, whether stdout is a terminal.
    const bool realtime = options.output == PlayOutput::Window ||
                          (options.output == PlayOutput::Terminal &&
                           (options.realtime < 0 ? streams.outIsTerminal : options.realtime == 1));
    std::string error;
    std::unique_ptr<PluginSession> session = PluginSession::open(bundle, realtime, error);
    if (!session) {
        reportError(streams, bundle, "cannot load the plug-in: " + error);
        return 1;
    }
    if (!session->openDisplay()) {
        reportError(streams, bundle, "the plug-in did not send its display (Processor:openGUI)");
        return 1;
    }
    if (!applySettings(*session, options)) {
        // The device is stored one lower than it is shown, so a stored 0 prints as device 1.
        reportError(streams, "--device",
                    "device " + std::to_string(options.deviceId + 1) +
                        " does not exist in Y-Format (1..16 or thru)");
        return 1;
    }
    if (pictures) {
        // The plug-in's own editor takes over the display from here.
        session->closeDisplay();
        if (options.output == PlayOutput::Window)
            return showSongInWindow(*session, load.song, options, streams);
        if (options.output == PlayOutput::Video)
            return writeSongVideo(*session, load.song, options, streams);
        return writeSongPictures(*session, load.song, options, streams);
    }

    // With --at, even a terminal gets its frames one below another.
    const bool animate = streams.outIsTerminal && options.atMillis.empty();
    const ColorMode colours =
        streams.outIsTerminal ? detectColorMode(streams.noColor, streams.colorTerm, streams.term)
                              : ColorMode::None;
    const auto start = std::chrono::steady_clock::now();
    bool drawnBefore = false;
    LcdPicture lastPrinted;

    void (*previousHandler)(int) = SIG_DFL;
    interrupted = 0;
    if (animate) {
        // The handler replaced here is put back after playback.
        previousHandler = std::signal(SIGINT, onInterrupt);
        std::fputs("\x1b[?25l", streams.out); // hide the cursor while animating
    }

    int writeError = 0;
    const FrameSink sink = [&](const PlayedFrame& played) {
        if (interrupted || writeError)
            return false;
        // Example: a frame at 2500 ms waits until 2.5 s after start; a frame already late is drawn
        // at once.
        if (realtime)
            std::this_thread::sleep_until(start + std::chrono::milliseconds(played.songMillis));
        if (streams.outIsTerminal) {
            // Moving up kTerminalFrameLines lines makes the next frame overwrite the last one.
            if (animate && drawnBefore)
                std::fprintf(streams.out, "\x1b[%dA", kTerminalFrameLines);
            else if (drawnBefore)
                std::fputc('\n', streams.out);
            std::fputs(
                terminalFrameText(played.picture, played.look, played.songMillis, colours).c_str(),
                streams.out);
            std::fflush(streams.out);
        } else if (!options.atMillis.empty() || !drawnBefore ||
                   !samePicture(played.picture, lastPrinted)) {
            // Plain output prints a picture only when it differs from the last one printed, except
            // that the first frame and every --at moment always print.
            std::fputs(plainFrameText(played.picture, played.songMillis).c_str(), streams.out);
            lastPrinted = played.picture;
        }
        drawnBefore = true;
        // Output nobody receives is no reason to play on.
        if (std::ferror(streams.out)) {
            // Kept for outputComplete, which reports it ahead of any later errno.
            writeError = errno ? errno : EIO;
            return false;
        }
        return !interrupted;
    };

    // Progress shows only when stdout is a file or pipe, stderr is a terminal, playback is not in
    // real time and the song lasts at least twenty seconds.
    const bool showProgress = !realtime && streams.errIsTerminal && !streams.outIsTerminal &&
                              load.song.endSample >= kProgressMinSamples;
    auto lastProgress = std::chrono::steady_clock::now();
    const ProgressSink progress = [&](int64_t position, int64_t songEnd) {
        const auto now = std::chrono::steady_clock::now();
        // At most one update every 200 ms.
        if (now - lastProgress < std::chrono::milliseconds(200))
            return;
        lastProgress = now;
        // The carriage return and erase-to-end-of-line rewrite one line each time, e.g. "playing
        // 12.3 / 60.0 s".
        std::fprintf(streams.err, "\rplaying %.1f / %.1f s\x1b[K", double(position) / kSampleRate,
                     double(songEnd) / kSampleRate);
        std::fflush(streams.err);
    };

    playSong(*session, load.song, options.atMillis, sink, showProgress ? progress : ProgressSink{});

    if (showProgress)
        std::fputs("\r\x1b[K", streams.err);
    if (animate) {
        // Shows the cursor again and restores the earlier SIGINT handler.
        std::fputs("\x1b[?25h", streams.out);
        std::signal(SIGINT, previousHandler);
    }
    if (!outputComplete(streams, writeError))
        return 1;
    // 130 is the status for an interrupted run.
    return interrupted ? 130 : 0;
}

} // namespace lumipane::play
