/*
 * A ring of kBuffers picture slots sits between the drawing thread, which fills them in add, and
 * one encoder thread running encodeAdded. Picture n lives in slot n % kBuffers. The counts added
 * and encoded decide which slots are free; they are guarded by one mutex and signalled through one
 * condition variable. finish lets the encoder drain every added picture before joining, while
 * stop, from the destructor, makes it return at once.
 */
#include "PictureHandOver.h"

#include <utility>

namespace lumipane::play {

PictureHandOver::PictureHandOver(Encode encodePicture) : encode(std::move(encodePicture)) {
    encoder = std::thread([this] { encodeAdded(); });
}

PictureHandOver::~PictureHandOver() {
    stop();
}

void PictureHandOver::stop() {
    if (!encoder.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        handed.notify_all();
    }
    encoder.join();
}

bool PictureHandOver::add(const std::vector<uint32_t>& pixels, bool changed, std::string& error) {
    int64_t slot = 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Example: with 8 added and 2 encoded, all six slots are full; once encoded reaches 3,
        // slot 2 (8 % 6) is free again.
        handed.wait(lock, [this] { return added - encoded < kBuffers || failed; });
        if (failed) {
            error = failure;
            return false;
        }
        slot = added % kBuffers;
    }
    // The encoder does not touch a free buffer until it is counted as added.
    Picture& picture = pictures[slot];
    picture.changed = changed;
    if (changed)
        picture.pixels = pixels;
    const std::lock_guard<std::mutex> lock(mutex);
    ++added;
    handed.notify_all();
    return true;
}

bool PictureHandOver::finish(std::string& error) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        finishing = true;
        handed.notify_all();
    }
    if (encoder.joinable())
        encoder.join();
    if (failed) {
        error = failure;
        return false;
    }
    return true;
}

void PictureHandOver::encodeAdded() {
    // An unchanged picture is the one before again: the encoder keeps what it holds.
    for (;;) {
        int64_t slot = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            handed.wait(lock, [this] { return encoded < added || finishing || stopping; });
            if (stopping || encoded == added)
                return;
            slot = encoded % kBuffers;
        }
        std::string error;
        const Picture& picture = pictures[slot];
        // Encoding runs without the lock so add can fill other slots meanwhile; this slot is not
        // reused until encoded counts past it.
        const bool ok = encode(picture.pixels, picture.changed, error);
        const std::lock_guard<std::mutex> lock(mutex);
        if (!ok) {
            failed = true;
            failure = error;
            handed.notify_all();
            return;
        }
        ++encoded;
        handed.notify_all();
    }
}

} // namespace lumipane::play
