/*
 * Runs the GIF encoding on a second thread that shares three frame buffers with the caller through
 * one mutex and condition variable. The counters submitted and done track frames handed over and
 * frames finished; the caller fills frame submitted % kFrames only while fewer than kFrames are
 * outstanding, and the encoder takes frame done % kFrames. The encoder encodes and writes outside
 * the lock; the first write failure is kept and later frames are only counted. close drains the
 * queue, joins the thread, then appends the trailer.
 */
#include "GifFrameWriter.h"

#include <cerrno>
#include <cstring>

namespace lumipane::play {

std::unique_ptr<GifFrameWriter> GifFrameWriter::open(std::FILE* stream, int width, int height,
                                                     int scale, std::string& error) {
    std::unique_ptr<GifFrameWriter> writer(new GifFrameWriter);
    writer->stream = stream;
    writer->scale = scale;
    GifEncoder::appendHeader(writer->bytes, width * scale, height * scale);
    // The header is written before the thread starts, so a failure comes back from open itself.
    if (!writer->write(error))
        return nullptr;
    // Each buffer holds the whole unscaled picture, the largest rectangle a frame can cover.
    for (IndexedFrame& frame : writer->frames)
        frame.indices.resize(size_t(width) * size_t(height));
    writer->encoder = std::thread([w = writer.get()] { w->encodeFrames(); });
    return writer;
}

bool GifFrameWriter::write(std::string& error) {
    // errno is cleared first, so a short write that sets nothing reports EIO rather than an
    // earlier error.
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    bytes.clear();
    if (!written)
        error = std::strerror(errno ? errno : EIO);
    return written;
}

GifFrameWriter::~GifFrameWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        dropping = true;
    }
    stop();
}

void GifFrameWriter::stop() {
    if (!encoder.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    encoder.join();
}

IndexedFrame& GifFrameWriter::nextFrame() {
    std::unique_lock<std::mutex> lock(mutex);
    // With submitted 5 and done 2, three frames are outstanding and the caller waits.
    changed.wait(lock, [this] { return submitted - done < kFrames; });
    return frames[submitted % kFrames];
}

bool GifFrameWriter::submit(std::string& error) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The frame is counted even after a failure, so the encoder still drops it and done can
        // catch up.
        ++submitted;
        if (!failure.empty()) {
            error = failure;
            return false;
        }
    }
    changed.notify_all();
    return true;
}

bool GifFrameWriter::close(std::string& error) {
    stop();
    // failure is read without the lock only after stop has joined the encoder thread.
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    GifEncoder::appendTrailer(bytes);
    return write(error);
}

void GifFrameWriter::encodeFrames() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return done < submitted || stopping; });
        if (done == submitted)
            return; // stopping, everything written
        IndexedFrame& frame = frames[done % kFrames];
        if (!dropping) {
            // The lock is released while encoding; the caller's buffer is a different one, since
            // fewer than kFrames frames are outstanding.
            lock.unlock();
            std::string why;
            encode(frame);
            const bool written = write(why);
            lock.lock();
            if (!written) {
                failure = why;
                dropping = true;
            }
        }
        ++done;
        changed.notify_all();
    }
}

void GifFrameWriter::encode(const IndexedFrame& frame) {
    gifEncoder.appendFrame(bytes, frame.left, frame.top, frame.width, frame.height,
                           frame.indices.data(), frame.width, scale, frame.delay, frame.transparent,
                           frame.palette.data(), int(frame.palette.size()));
}

} // namespace lumipane::play
