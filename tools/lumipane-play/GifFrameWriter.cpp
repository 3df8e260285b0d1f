#include "GifFrameWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace lumipane::play {
namespace {

GifFileType* asGif(void* gif) {
    return static_cast<GifFileType*>(gif);
}

int writeToFile(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return int(std::fwrite(bytes, 1, size_t(length), file));
}

std::string gifError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "GIF error";
}

} // namespace

std::unique_ptr<GifFrameWriter> GifFrameWriter::open(std::FILE* stream, int width, int height,
                                                     int scale, std::string& error) {
    std::unique_ptr<GifFrameWriter> writer(new GifFrameWriter);
    writer->scale = scale;
    int code = 0;
    GifFileType* gif = EGifOpen(stream, writeToFile, &code);
    if (!gif) {
        error = gifError(code);
        return nullptr;
    }
    writer->gif = gif;
    EGifSetGifVersion(gif, true);
    // Room for the whole palette now; its colours are filled in at the end.
    ColorMapObject* map = GifMakeMapObject(kGifColors, nullptr);
    if (!map) {
        error = "out of memory";
        return nullptr;
    }
    std::memset(map->Colors, 0, sizeof(GifColorType) * kGifColors);
    const bool described =
        EGifPutScreenDesc(gif, width * scale, height * scale, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Loop for ever, as pictures in pages and chats are expected to.
    static const GifByteType loopName[] = "NETSCAPE2.0";
    static const GifByteType loopForever[] = {1, 0, 0};
    if (!described || EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif, 11, loopName) != GIF_OK ||
        EGifPutExtensionBlock(gif, 3, loopForever) != GIF_OK ||
        EGifPutExtensionTrailer(gif) != GIF_OK) {
        error = gifError(gif->Error);
        return nullptr;
    }
    for (IndexedFrame& frame : writer->frames)
        frame.indices.resize(size_t(width) * size_t(height));
    writer->line.resize(size_t(width) * size_t(scale));
    writer->encoder = std::thread([w = writer.get()] { w->encodeFrames(); });
    return writer;
}

GifFrameWriter::~GifFrameWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        dropping = true;
    }
    stop();
    if (gif) {
        int ignored = 0;
        EGifCloseFile(asGif(gif), &ignored);
    }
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
    changed.wait(lock, [this] { return submitted - done < kFrames; });
    return frames[submitted % kFrames];
}

bool GifFrameWriter::submit(std::string& error) {
    {
        std::lock_guard<std::mutex> lock(mutex);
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
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    int code = 0;
    const int closed = EGifCloseFile(asGif(gif), &code);
    gif = nullptr;
    if (closed != GIF_OK) {
        error = gifError(code);
        return false;
    }
    return true;
}

void GifFrameWriter::encodeFrames() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return done < submitted || stopping; });
        if (done == submitted)
            return; // stopping, everything written
        IndexedFrame& frame = frames[done % kFrames];
        if (!dropping) {
            lock.unlock();
            const bool written = encode(frame);
            lock.lock();
            if (!written) {
                failure = gifError(asGif(gif)->Error);
                dropping = true;
            }
        }
        ++done;
        changed.notify_all();
    }
}

bool GifFrameWriter::encode(IndexedFrame& frame) {
    GifFileType* g = asGif(gif);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = std::clamp(frame.delay, 0, 65535);
    control.TransparentColor = frame.transparent >= 0 ? frame.transparent : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    const int w = frame.width;
    const int h = frame.height;
    if (EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
        EGifPutImageDesc(g, frame.left * scale, frame.top * scale, w * scale, h * scale, false,
                         nullptr) != GIF_OK)
        return false;
    if (scale == 1)
        return EGifPutLine(g, frame.indices.data(), w * h) == GIF_OK;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = &frame.indices[size_t(y) * size_t(w)];
        uint8_t* out = line.data();
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < scale; ++k)
                *out++ = in[x];
        for (int k = 0; k < scale; ++k)
            if (EGifPutLine(g, line.data(), w * scale) != GIF_OK)
                return false;
    }
    return true;
}

} // namespace lumipane::play
