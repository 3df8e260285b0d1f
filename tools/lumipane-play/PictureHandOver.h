#pragma once
// Pictures handed from the thread that draws them to a thread that encodes them,
// through a few buffers that go round: the next pictures are drawn while the
// encoder works, and the encoder's own threads are kept busy while they are
// drawn. Memory stays the same however long the video.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumipane::play {

class PictureHandOver {
  public:
    // Encodes a picture, or, when not `changed`, the picture before again; false with
    // the reason in `error`.
    using Encode =
        std::function<bool(const std::vector<uint32_t>& pixels, bool changed, std::string& error)>;

    // Starts the encoding thread, which calls `encode` for each picture in order.
    explicit PictureHandOver(Encode encode);
    ~PictureHandOver(); // pictures not yet encoded are dropped
    PictureHandOver(const PictureHandOver&) = delete;
    PictureHandOver& operator=(const PictureHandOver&) = delete;

    // Copies the picture (only when `changed`) into the next free buffer, waiting for
    // one; false with the first failure to encode.
    bool add(const std::vector<uint32_t>& pixels, bool changed, std::string& error);
    // Waits until every picture added is encoded and ends the thread; false with the
    // first failure to encode.
    bool finish(std::string& error);

  private:
    static constexpr int kBuffers = 6;
    struct Picture {
        std::vector<uint32_t> pixels;
        bool changed = false;
    };
    void encodeAdded();
    void stop();

    Encode encode;
    Picture pictures[kBuffers];
    std::thread encoder;
    std::mutex mutex;
    std::condition_variable handed;
    // Pictures added and pictures encoded so far.
    int64_t added = 0;
    int64_t encoded = 0;
    bool finishing = false;
    bool stopping = false;
    bool failed = false;
    std::string failure;
};

} // namespace lumipane::play
