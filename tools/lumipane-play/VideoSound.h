#pragma once
// The sound of a video: a recording read with FFmpeg's libraries, made ready on a
// thread of its own a few seconds ahead of the pictures and written into the
// video's container just ahead of them, so that the muxer never has to hold much
// of either. The recording is copied as it is when the container
// takes its codec and it starts with the video; otherwise it is decoded, moved to
// its place in the video (silence before a late start, its beginning dropped for an
// early one) and encoded: AAC in MP4, Opus in WebM and Matroska.

#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;

namespace lumipane::play {

class VideoSound {
  public:
    // Opens the recording at `path` and adds its stream to `output` (header not yet
    // written), the video at `videoPath`. `startMillis` is the video time of the recording's start
    // (negative: it started before the video); the sound stops at `cutMillis` of video time
    // (-1: at the recording's end). Null with a one-line reason in `error`.
    // Failures are one line naming the file at fault.
    static std::unique_ptr<VideoSound> open(const std::string& path, AVFormatContext* output,
                                            const std::string& videoPath, int64_t startMillis,
                                            int64_t cutMillis, std::string& error);
    ~VideoSound();
    VideoSound(const VideoSound&) = delete;
    VideoSound& operator=(const VideoSound&) = delete;

    // Writes the sound's packets that start before `millis` of video time, or all of
    // them when it ends before. False with the reason in `error`.
    bool writeUntil(int64_t millis, std::string& error);
    bool ended() const;
    // Video time reached by the sound written so far (its end once ended()).
    int64_t endMillis() const;
    bool copied() const;

  private:
    VideoSound();
    struct State;
    std::unique_ptr<State> state;
};

} // namespace lumipane::play
