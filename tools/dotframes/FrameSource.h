#pragma once
// Where the frames come from: one PNG, several PNGs in order, a folder of numbered
// PNGs, or one animated GIF. Frames are read one at a time, so an animation of any
// length needs the memory of one picture.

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
};

// Opens the inputs as one animation; PNG frames last 1/`framesPerSecond` each.
// Null with the reason in `error` for inputs that are not pictures, a GIF among
// other inputs, a folder among other inputs, or a folder whose numbers have gaps.
std::unique_ptr<FrameSource> openFrameSource(const std::vector<std::filesystem::path>& inputs,
                                             double framesPerSecond, std::string& error);

// The names of a folder's PNG files in frame order: every "*.png" (any case) whose
// name holds a number, the last run of digits in it; the numbers must follow each
// other without gap or repeat. False with the reason in `error`. Names, not paths:
// a path keeps its components too, several times the memory over thousands of frames.
bool listNumberedFrames(const std::filesystem::path& folder, std::vector<std::string>& names,
                        std::string& error);

} // namespace dotframes
