#pragma once
// The LZW encoding of an animated GIF's frames, on a thread of its own: the encoder
// is the slowest part of making the movie, so it compresses one frame while the next
// pictures are drawn. A few frame buffers go round between the two, so memory stays
// the same however long the movie.

#include "GifEncoder.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumipane::play {

// GIF palettes hold this many colours.
inline constexpr int kGifColors = 256;

// One frame as indices into its own palette: its rectangle (unscaled), row by row.
struct IndexedFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int transparent = -1;          // index drawn transparent, or -1
    int delay = 0;                 // hundredths of a second
    std::vector<uint32_t> palette; // 0xRRGGBB, 1..kGifColors
    std::vector<uint8_t> indices;
};

class GifFrameWriter {
  public:
    // Writes the header of a `width` x `height` movie (each pixel `scale` x `scale`,
    // looping for ever) to `stream`. Null with the reason in `error` when it cannot be
    // written.
    static std::unique_ptr<GifFrameWriter> open(std::FILE* stream, int width, int height, int scale,
                                                std::string& error);
    ~GifFrameWriter(); // frames not yet written are dropped
    GifFrameWriter(const GifFrameWriter&) = delete;
    GifFrameWriter& operator=(const GifFrameWriter&) = delete;

    // The frame to fill next, once the encoder has let go of it.
    IndexedFrame& nextFrame();
    // Hands the frame from nextFrame() to the encoder; false with the reason of the
    // first failure to write a frame.
    bool submit(std::string& error);
    // Writes the frames handed over and the trailer.
    bool close(std::string& error);

  private:
    static constexpr int kFrames = 3;
    GifFrameWriter() = default;
    void encodeFrames();
    void encode(const IndexedFrame& frame);
    bool write(std::string& error);
    void stop();

    std::FILE* stream = nullptr;
    int scale = 1;
    IndexedFrame frames[kFrames];
    GifEncoder gifEncoder;      // used by the encoder thread only
    std::vector<uint8_t> bytes; // encoded, not yet written
    std::thread encoder;
    std::mutex mutex;
    std::condition_variable changed;
    // Frames handed over and frames written (or dropped after a failure) so far.
    int64_t submitted = 0;
    int64_t done = 0;
    bool stopping = false;
    bool dropping = false;
    std::string failure;
};

} // namespace lumipane::play
