#pragma once
// An animated GIF of the editor, written as the song plays: frames streamed to a
// temporary file (each only the rectangle that changed, its unchanged pixels left
// transparent over the picture before), delays in hundredths of a second taken from
// the song clock so that the animation does not drift, and each frame with a palette
// of its own colours, so that a movie of any length shows the editor's colours.

#include "FramePalette.h"
#include "GifFrameWriter.h"
#include "PictureFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumipane::play {

class GifMovie {
  public:
    // Starts the movie of `width` x `height` pictures, each pixel drawn `scale` x
    // `scale`. Null with the reason in `error` when the file cannot be started.
    static std::unique_ptr<GifMovie> start(const std::string& path, int width, int height,
                                           int scale, std::string& error);
    ~GifMovie(); // an unfinished movie leaves no file
    GifMovie(const GifMovie&) = delete;
    GifMovie& operator=(const GifMovie&) = delete;

    // The picture shown from `millis` on (later than the previous frame's time).
    bool addFrame(const std::vector<uint32_t>& pixels, int64_t millis, std::string& error);
    // The last frame shows until `endMillis`; the file gets its name (an existing
    // one is replaced only when `replace`), unless `stopRequested` is true by then.
    bool finish(int64_t endMillis, bool replace, std::string& error,
                const std::function<bool()>& stopRequested);

    int64_t framesWritten() const { return written; }
    // Frames that used more colours than a GIF frame holds, drawn with merged ones.
    int64_t mergedFrames() const { return merged; }

  private:
    GifMovie() = default;
    // Turns `pixels` into the pending frame: the rectangle where they differ from what
    // is shown, as palette indices, and makes them the picture shown.
    void prepareFrame(const std::vector<uint32_t>& pixels);
    // Hands the pending frame, shown until `untilMillis`, to the encoder.
    bool submitPending(int64_t untilMillis, std::string& error);
    std::unique_ptr<PendingFile> file;
    std::unique_ptr<GifFrameWriter> writer;
    int width = 0;
    int height = 0;
    int64_t startMillis = 0;
    // The picture the viewer shows once the pending frame is drawn.
    std::vector<uint32_t> shown;
    bool anyShown = false;
    // The frame waiting for its delay, in the writer's buffer.
    IndexedFrame* pending = nullptr;
    int64_t pendingMillis = -1;
    int64_t written = 0;
    int64_t merged = 0;
    FramePalette colors;
};

} // namespace lumipane::play
