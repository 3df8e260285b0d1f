#pragma once
// Where the frames come from: one picture, several pictures in order (PNG, JPEG,
// BMP, WebP, TIFF), a folder of numbered PNGs, one animated GIF or one video. Frames are read one
// at a time, so an animation of any length needs the memory of one picture.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Picture.h"

namespace dotframes {

struct TimedPicture {
    Picture picture;
    std::int64_t startMicros = 0;
    std::int64_t durationMicros = 0;
};

class FrameSource {
  public:
    virtual ~FrameSource() = default;
    enum class Step { Frame, End, Failed };
    // The next frame; Failed with the reason (naming the file) in `error`.
    virtual Step next(TimedPicture& frame, std::string& error) = 0;
    // How many frames there will be, when known in advance.
    virtual std::int64_t frameCountHint() const { return -1; }
    // How long the whole animation lasts, when known in advance.
    virtual std::int64_t durationHintMicros() const { return -1; }
};

// The part of an animation to keep: frames showing in [fromMicros, toMicros) are
// cut to it and their times counted from fromMicros. toMicros < 0: to the end.
struct TimeRange {
    std::int64_t fromMicros = 0;
    std::int64_t toMicros = -1;
    bool whole() const { return fromMicros <= 0 && toMicros < 0; }
};

// Opens the inputs as one animation; still pictures last 1/`framesPerSecond` each.
// Null with the reason in `error` for inputs that are not pictures or videos, a GIF,
// video or folder among other inputs, or a folder whose numbers have gaps.
std::unique_ptr<FrameSource> openFrameSource(const std::vector<std::filesystem::path>& inputs,
                                             double framesPerSecond, std::string& error);
// The same, keeping only `range` of the animation.
std::unique_ptr<FrameSource> openFrameSource(const std::vector<std::filesystem::path>& inputs,
                                             double framesPerSecond, const TimeRange& range,
                                             std::string& error);

// The names of a folder's PNG files in frame order: every "*.png" (any case) whose
// name holds a number, the last run of digits in it before any time at its end
// (lumipane-play's "frame-00001-00001.300s.png" is frame 1); the numbers must follow
// each other without gap or repeat. False with the reason in `error`. Names, not paths:
// a path keeps its components too, several times the memory over thousands of frames.
bool listNumberedFrames(const std::filesystem::path& folder, std::vector<std::string>& names,
                        std::string& error);

} // namespace dotframes
