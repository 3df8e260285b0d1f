#pragma once
// A video of the editor written with FFmpeg's libraries: the container told by the
// file's extension (.mp4 and .mkv hold H.264, .webm VP9), yuv420p pictures at a
// constant frame rate, each frame at exactly its index over the rate, the sound of
// a recording beside them. Written to a temporary file that takes the name only
// once complete, like the other pictures.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumipane::play {

struct VideoRequest {
    std::string path;
    int width = 0; // of the editor's picture
    int height = 0;
    int scale = 1;
    int framesPerSecond = 30;
    std::string audioPath;        // empty: no sound
    int64_t audioStartMillis = 0; // video time of the recording's start
    int64_t audioCutMillis = -1;  // video time where the sound stops, -1: its end
};

// The containers by extension, or empty with the reason in `error`.
std::string videoContainerOf(const std::string& path, std::string& error);

class VideoFile {
  public:
    // Starts the video: opens the recording, the encoders and the temporary file.
    // Null with one line naming the file at fault in `error`.
    static std::unique_ptr<VideoFile> start(const VideoRequest& request, std::string& error);
    ~VideoFile(); // an unfinished video leaves no file
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // The next frame: `pixels` (0xFFRRGGBB, width x height), or, when not `changed`,
    // the picture of the frame before again. Encoded on a thread of the video's own:
    // a failure to encode shows in a later call or in finish().
    bool addFrame(const std::vector<uint32_t>& pixels, bool changed, std::string& error);
    // Holds the last picture until `endMillis` of video time or the end of the sound,
    // whichever is later, and gives the file its name (an existing one is replaced
    // only when `replace`). Gives up, leaving no file, once `stopRequested` is true.
    bool finish(int64_t endMillis, bool replace, std::string& error,
                const std::function<bool()>& stopRequested);

  private:
    VideoFile();
    struct State;
    std::unique_ptr<State> state;
};

} // namespace lumipane::play
