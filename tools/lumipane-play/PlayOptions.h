#pragma once
// The command line of lumipane-play.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DisplayEngine.h"

namespace lumipane::play {

inline constexpr int kKeepDevice = -2;
inline constexpr int kAnyDevice = -1;
// Latest song time --at accepts: ten hours.
inline constexpr int64_t kMaxAtMillis = 36000000;
inline constexpr int kKeepSetting = -1;
inline constexpr int kDefaultVideoFps = 30;
inline constexpr int kMaxVideoFps = 120;

// Where the display goes: the terminal, the editor in a window, PNG files, a GIF or
// a video.
enum class PlayOutput { Terminal, Window, Png, Gif, Video };
enum class PlayLayout { Keep, Dots, Text };

// The FFmpeg container a video's name asks for by its extension (any case): "mp4",
// "webm" or "matroska"; empty for any other name.
std::string videoContainerFor(const std::string& path);
inline constexpr const char* kVideoNameRule = "a video's name ends in .mp4, .webm or .mkv";

struct PlayOptions {
    std::string songPath;
    std::string pluginPath;                 // empty: look beside the program, then in ~/.vst3
    std::optional<SysexFormat> sysexFormat; // none: the plug-in's own
    int deviceId = kKeepDevice;             // engine value: -1 any, 0..31
    int realtime = -1;                      // -1: when standard output is a terminal
    std::vector<int64_t> atMillis;          // sorted, without repeats
    PlayOutput output = PlayOutput::Terminal;
    std::string outputPath; // --png directory, --gif or --video file
    bool force = false;     // replace existing picture files
    int64_t fromMillis = 0;
    int64_t toMillis = -1;          // -1: to the end
    int scale = 1;                  // 1 or 2
    int lcdColor = kKeepSetting;    // engine value 0..15
    int lcdContrast = kKeepSetting; // engine value 0..15
    PlayLayout layout = PlayLayout::Keep;
    bool verbose = false; // say more about what was done
    int videoFps = kDefaultVideoFps;
    std::string audioPath;         // the recording to put under the video, or empty
    int64_t audioOffsetMillis = 0; // song time of the recording's start (may be negative)
};

// Parses the arguments after the program name. On a usage error returns
// false with the message in `error`.
bool parsePlayOptions(const std::vector<std::string>& args, PlayOptions& options,
                      std::string& error);

extern const char* const kPlayUsage;

} // namespace lumipane::play
