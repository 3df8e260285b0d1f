#include "GifMovie.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace lumipane::play {
namespace {

constexpr size_t kLookupSize = 4096; // power of two, well above the palette's size
constexpr uint32_t kEmptyKey = 0;    // pixels are opaque, so 0 is never a colour
constexpr int kSeedColors = 160;     // of the 256, from the first picture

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
    movie->lookupKeys.assign(kLookupSize, kEmptyKey);
    movie->lookupIndex.assign(kLookupSize, 0);
    return movie;
}

// The writer goes first, then the file it wrote to (an unfinished one is removed).
GifMovie::~GifMovie() {
    writer.reset();
}

uint8_t GifMovie::indexOf(uint32_t rgb) {
    rgb |= 0xFF000000u;
    size_t slot = (rgb * 2654435761u) >> 20 & (kLookupSize - 1);
    for (size_t probe = 0; probe < kLookupSize; ++probe, slot = (slot + 1) & (kLookupSize - 1)) {
        if (lookupKeys[slot] == rgb)
            return uint8_t(lookupIndex[slot]);
        if (lookupKeys[slot] != kEmptyKey)
            continue;
        int index = 0;
        if (palette.size() < size_t(kGifColors)) {
            index = int(palette.size());
            palette.push_back(rgb);
        } else {
            // A full palette: the nearest colour, remembered like an exact one.
            ++approximated;
            int64_t best = INT64_MAX;
            for (size_t i = 0; i < palette.size(); ++i) {
                const int dr = int(rgb >> 16 & 0xFF) - int(palette[i] >> 16 & 0xFF);
                const int dg = int(rgb >> 8 & 0xFF) - int(palette[i] >> 8 & 0xFF);
                const int db = int(rgb & 0xFF) - int(palette[i] & 0xFF);
                const int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
                if (d < best) {
                    best = d;
                    index = int(i);
                }
            }
        }
        // Keep the table at most half full so that probes stay short.
        if (palette.size() + size_t(approximated) < kLookupSize / 2) {
            lookupKeys[slot] = rgb;
            lookupIndex[slot] = int16_t(index);
        }
        return uint8_t(index);
    }
    return 0;
}

void GifMovie::seedPalette(const std::vector<uint32_t>& pixels) {
    // The glass over the LCD shades it into more colours than a GIF holds. The most
    // common ones of the first picture (backlight, unlit dots, frame) come first and
    // stay exact; the rest of the palette is kept for colours that appear later
    // (lit dots, text), exact while room lasts.
    std::unordered_map<uint32_t, int64_t> counts;
    for (uint32_t p : pixels)
        ++counts[p | 0xFF000000u];
    std::vector<std::pair<int64_t, uint32_t>> byCount;
    for (const auto& [color, count] : counts)
        byCount.push_back({count, color});
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (size_t i = 0; i < byCount.size() && i < size_t(kSeedColors); ++i)
        indexOf(byCount[i].second);
}

bool GifMovie::addFrame(const std::vector<uint32_t>& pixels, int64_t millis, std::string& error) {
    if (pixels.size() != shown.size()) {
        error = "picture of the wrong size";
        return false;
    }
    if (pendingMillis < 0) {
        startMillis = millis;
        seedPalette(pixels);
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
    // The changed pixels as indices. Unchanged ones inside the rectangle get an index
    // that no changed pixel uses, drawn transparent: the viewer keeps what it shows
    // there, and the encoder gets long runs of one index instead of the glass's
    // shading, which costs it far less. The index of the frame before usually fits.
    const bool keepUnchanged = anyShown;
    int transparent = keepUnchanged ? transparentGuess : -1;
    const uint8_t keptIndex = uint8_t(std::max(transparent, 0));
    std::array<bool, kGifColors> used{};
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = &pixels[size_t(top + y) * size_t(width) + size_t(left)];
        const uint32_t* seen = &shown[size_t(top + y) * size_t(width) + size_t(left)];
        uint8_t* out = &pending->indices[size_t(y) * size_t(w)];
        uint32_t lastColor = ~row[0];
        uint8_t lastIndex = 0;
        for (int x = 0; x < w; ++x) {
            const uint32_t color = row[x];
            if (keepUnchanged && color == seen[x]) {
                out[x] = keptIndex;
                continue;
            }
            if (color != lastColor) {
                lastColor = color;
                lastIndex = indexOf(color);
                used[lastIndex] = true;
            }
            out[x] = lastIndex;
        }
    }
    if (keepUnchanged && used[size_t(transparent)]) {
        // A changed pixel took the guess: another unused index, or, when every index is
        // in use, the unchanged pixels drawn again with their own.
        transparent = -1;
        for (int i = 0; i < kGifColors && transparent < 0; ++i)
            if (!used[size_t(i)])
                transparent = i;
        for (int y = 0; y < h; ++y) {
            const uint32_t* row = &pixels[size_t(top + y) * size_t(width) + size_t(left)];
            const uint32_t* seen = &shown[size_t(top + y) * size_t(width) + size_t(left)];
            uint8_t* out = &pending->indices[size_t(y) * size_t(w)];
            for (int x = 0; x < w; ++x)
                if (row[x] == seen[x])
                    out[x] = transparent >= 0 ? uint8_t(transparent) : indexOf(row[x]);
        }
        if (transparent >= 0)
            transparentGuess = transparent;
    }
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

bool GifMovie::finish(int64_t endMillis, bool replace, std::string& error) {
    if (pendingMillis < 0) {
        error = "no frame to write";
        return false;
    }
    if (!submitPending(std::max(endMillis, pendingMillis + 10), error) || !writer->close(error))
        return false;
    // The palette as it ended up, over the room kept for it.
    std::FILE* stream = file->stream();
    uint8_t colors[kGifColors * 3] = {};
    for (size_t i = 0; i < palette.size(); ++i) {
        colors[i * 3] = uint8_t(palette[i] >> 16);
        colors[i * 3 + 1] = uint8_t(palette[i] >> 8);
        colors[i * 3 + 2] = uint8_t(palette[i]);
    }
    if (std::fflush(stream) != 0 || std::fseek(stream, GifEncoder::kPaletteOffset, SEEK_SET) != 0 ||
        std::fwrite(colors, 1, sizeof colors, stream) != sizeof colors) {
        error = std::strerror(errno ? errno : EIO);
        return false;
    }
    return file->commit(replace, error);
}

} // namespace lumipane::play
