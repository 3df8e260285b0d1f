#include "GifMovie.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace lumipane::play {
namespace {

// Hundredths of a second from the movie's start, rounded, so that each delay is the
// difference of two rounded times and the rounding never adds up.
int64_t centiseconds(int64_t millis) {
    return (millis + 5) / 10;
}

} // namespace

std::unique_ptr<GifMovie> GifMovie::start(const std::string& path, int width, int height, int scale,
                                          std::string& error) {
    std::unique_ptr<GifMovie> movie(new GifMovie);
    movie->width = width;
    movie->height = height;
    movie->file = std::make_unique<PendingFile>(path, error);
    if (!movie->file->stream())
        return nullptr;
    movie->writer = GifFrameWriter::open(movie->file->stream(), width, height, scale, error);
    if (!movie->writer)
        return nullptr;
    movie->shown.assign(size_t(width) * size_t(height), 0);
    return movie;
}

// The writer goes first, then the file it wrote to (an unfinished one is removed).
GifMovie::~GifMovie() {
    writer.reset();
}

bool GifMovie::addFrame(const std::vector<uint32_t>& pixels, int64_t millis, std::string& error) {
    if (pixels.size() != shown.size()) {
        error = "picture of the wrong size";
        return false;
    }
    if (pendingMillis < 0) {
        startMillis = millis;
    } else if (millis <= pendingMillis) {
        error = "frames out of time order";
        return false;
    } else if (!submitPending(millis, error)) {
        return false;
    }
    pending = &writer->nextFrame();
    prepareFrame(pixels);
    pendingMillis = millis;
    return true;
}

void GifMovie::prepareFrame(const std::vector<uint32_t>& pixels) {
    // The bounding rectangle of the pixels that differ from what is shown; the first
    // frame is whole.
    int left = 0, top = 0, right = width, bottom = height;
    if (anyShown) {
        left = width;
        right = -1;
        top = -1;
        bottom = -1;
        for (int y = 0; y < height; ++y) {
            const uint32_t* a = &pixels[size_t(y) * size_t(width)];
            const uint32_t* b = &shown[size_t(y) * size_t(width)];
            if (std::memcmp(a, b, size_t(width) * sizeof(uint32_t)) == 0)
                continue;
            if (top < 0)
                top = y;
            bottom = y + 1;
            int x0 = 0;
            while (a[x0] == b[x0])
                ++x0;
            int x1 = width - 1;
            while (a[x1] == b[x1])
                --x1;
            left = std::min(left, x0);
            right = std::max(right, x1 + 1);
        }
        if (top < 0) { // unchanged: one pixel keeps the delay in the file
            left = 0;
            top = 0;
            right = 1;
            bottom = 1;
        }
    }
    const int w = right - left;
    const int h = bottom - top;
    // The changed pixels as indices into the frame's own palette. Unchanged ones inside
    // the rectangle get the index after its colours, drawn transparent: the viewer
    // keeps what it shows there, and the encoder gets long runs of one index instead
    // of the glass's shading, which costs it far less.
    const bool keepUnchanged = anyShown;
    colors.begin(keepUnchanged ? kGifColors - 1 : kGifColors);
    // Runs of one colour are counted at once: the glass changes slowly along a row.
    uint32_t last = 0;
    uint32_t run = 0;
    for (int y = 0; y < h; ++y) {
        const size_t at = size_t(top + y) * size_t(width) + size_t(left);
        const uint32_t* row = &pixels[at];
        const uint32_t* seen = &shown[at];
        for (int x = 0; x < w; ++x) {
            const uint32_t color = row[x];
            if (keepUnchanged && color == seen[x])
                continue;
            if (run > 0 && color == last) {
                ++run;
                continue;
            }
            if (run > 0)
                colors.add(last, run);
            last = color;
            run = 1;
        }
    }
    if (run > 0)
        colors.add(last, run);
    if (!colors.finish())
        ++merged;
    const int transparent = keepUnchanged ? int(colors.colors().size()) : -1;
    bool any = false;
    uint8_t lastIndex = 0;
    for (int y = 0; y < h; ++y) {
        const size_t at = size_t(top + y) * size_t(width) + size_t(left);
        const uint32_t* row = &pixels[at];
        const uint32_t* seen = &shown[at];
        uint8_t* out = &pending->indices[size_t(y) * size_t(w)];
        for (int x = 0; x < w; ++x) {
            const uint32_t color = row[x];
            if (keepUnchanged && color == seen[x]) {
                out[x] = uint8_t(transparent);
                continue;
            }
            if (!any || color != last) {
                last = color;
                lastIndex = colors.indexOf(color);
                any = true;
            }
            out[x] = lastIndex;
        }
    }
    pending->palette = colors.colors();
    if (transparent >= 0)
        pending->palette.push_back(0); // the transparent index's own entry
    for (int y = top; y < bottom; ++y)
        std::memcpy(&shown[size_t(y) * size_t(width) + size_t(left)],
                    &pixels[size_t(y) * size_t(width) + size_t(left)],
                    size_t(w) * sizeof(uint32_t));
    anyShown = true;
    pending->left = left;
    pending->top = top;
    pending->width = w;
    pending->height = h;
    pending->transparent = transparent;
}

bool GifMovie::submitPending(int64_t untilMillis, std::string& error) {
    pending->delay = int(std::clamp<int64_t>(centiseconds(untilMillis - startMillis) -
                                                 centiseconds(pendingMillis - startMillis),
                                             0, 65535));
    pending = nullptr;
    if (!writer->submit(error))
        return false;
    ++written;
    return true;
}

bool GifMovie::finish(int64_t endMillis, bool replace, std::string& error,
                      const std::function<bool()>& stopRequested) {
    if (pendingMillis < 0) {
        error = "no frame to write";
        return false;
    }
    if (!submitPending(std::max(endMillis, pendingMillis + 10), error) || !writer->close(error))
        return false;
    if (stopRequested()) {
        error = "stopped";
        return false;
    }
    return file->commit(replace, error);
}

} // namespace lumipane::play
