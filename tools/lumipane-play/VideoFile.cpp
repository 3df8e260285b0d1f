#include "VideoFile.h"

#include "DoubledYuv.h"
#include "FfmpegErrors.h"
#include "PictureFile.h"
#include "PictureHandOver.h"
#include "PlayOptions.h"
#include "VideoSound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cstring>

namespace lumipane::play {

std::string videoContainerOf(const std::string& path, std::string& error) {
    std::string container = videoContainerFor(path);
    if (container.empty())
        error = kVideoNameRule;
    return container;
}

struct VideoFile::State {
    std::string path;
    std::unique_ptr<PendingFile> file;
    AVFormatContext* output = nullptr;
    bool headerWritten = false;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwsContext* converter = nullptr; // scales other than 2
    AVFrame* picture = nullptr;
    std::vector<uint32_t> shown; // scale 2: the editor's picture in `picture`
    int scale = 1;
    AVPacket* packet = nullptr;
    std::unique_ptr<VideoSound> sound;
    int width = 0;
    int height = 0;
    int framesPerSecond = 30;
    int64_t soundCutMillis = -1;
    int64_t frames = 0; // encoded, on the encoding thread until it ends
    // The pictures are encoded on a thread of their own until the video finishes.
    std::unique_ptr<PictureHandOver> handOver;
    bool anyAdded = false;

    ~State() {
        handOver.reset();
        sound.reset();
        av_packet_free(&packet);
        av_frame_free(&picture);
        sws_freeContext(converter);
        avcodec_free_context(&encoder);
        if (output) {
            if (output->pb)
                avio_closep(&output->pb);
            avformat_free_context(output);
        }
        // The temporary file goes with `file` unless it was committed.
    }

    bool fail(std::string& error, const std::string& why) {
        error = path + ": " + why;
        return false;
    }
    // Video time of the start of frame `index`.
    int64_t millisOf(int64_t index) const { return index * 1000 / framesPerSecond; }
    bool openEncoder(const std::string& container, int outWidth, int outHeight, std::string& error);
    bool encode(AVFrame* frame, std::string& error);
    void doublePicture(const std::vector<uint32_t>& pixels);
    bool sendPicture(std::string& error);
    bool encodePicture(const std::vector<uint32_t>& pixels, bool changed, std::string& error);
};

VideoFile::VideoFile() : state(std::make_unique<State>()) {}
VideoFile::~VideoFile() = default;

bool VideoFile::State::openEncoder(const std::string& container, int outWidth, int outHeight,
                                   std::string& error) {
    const bool vp9 = container == "webm";
    const char* name = vp9 ? "libvpx-vp9" : "libx264";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        return fail(error, std::string("this FFmpeg has no ") + name + " encoder");
    encoder = avcodec_alloc_context3(codec);
    if (!encoder)
        return fail(error, "out of memory");
    encoder->width = outWidth;
    encoder->height = outHeight;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = AVRational{1, framesPerSecond};
    encoder->framerate = AVRational{framesPerSecond, 1};
    encoder->sample_aspect_ratio = AVRational{1, 1};
    // A key frame every few seconds: seeking stays quick, the static picture cheap.
    encoder->gop_size = framesPerSecond * 4;
    encoder->color_range = AVCOL_RANGE_MPEG;
    encoder->colorspace = AVCOL_SPC_BT709;
    encoder->color_primaries = AVCOL_PRI_BT709;
    encoder->color_trc = AVCOL_TRC_IEC61966_2_1;
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (vp9) {
        // Realtime speed: the display's flat areas and sharp dots are easy to code.
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "crf", "28", 0);
        av_dict_set(&options, "b", "0", 0);
    } else {
        av_dict_set(&options, "preset", "ultrafast", 0);
        // One quantizer for every frame: the dots are as sharp in a busy frame as in
        // a still one, and no look-ahead has to rate the frames (a sixth of the
        // encoder's time). Busy displays make bigger files than at a constant rate
        // factor, still ones smaller.
        av_dict_set(&options, "qp", "22", 0);
    }
    const int result = avcodec_open2(encoder, codec, &options);
    av_dict_free(&options);
    if (result < 0)
        return fail(error, std::string("the ") + name + " encoder did not start (" +
                               ffmpegError(result) + ")");
    stream = avformat_new_stream(output, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
        return fail(error, "out of memory");
    stream->time_base = encoder->time_base;
    stream->avg_frame_rate = encoder->framerate;
    stream->r_frame_rate = encoder->framerate;
    return true;
}

std::unique_ptr<VideoFile> VideoFile::start(const VideoRequest& request, std::string& error) {
    // Failures are told in one line of our own; the libraries keep quiet.
    av_log_set_level(AV_LOG_QUIET);
    std::unique_ptr<VideoFile> video(new VideoFile);
    State& s = *video->state;
    s.path = request.path;
    s.width = request.width;
    s.height = request.height;
    s.framesPerSecond = std::max(1, request.framesPerSecond);
    s.soundCutMillis = request.audioCutMillis;
    const std::string container = videoContainerOf(request.path, error);
    if (container.empty()) {
        s.fail(error, error);
        return nullptr;
    }
    if (avformat_alloc_output_context2(&s.output, nullptr, container.c_str(), nullptr) < 0 ||
        !s.output) {
        s.fail(error, "this FFmpeg cannot write " + container);
        return nullptr;
    }
    // Even sizes: yuv420p keeps one colour for every 2 x 2 pixels.
    const int outWidth = (request.width * request.scale + 1) & ~1;
    const int outHeight = (request.height * request.scale + 1) & ~1;
    if (!s.openEncoder(container, outWidth, outHeight, error))
        return nullptr;
    if (!request.audioPath.empty()) {
        s.sound = VideoSound::open(request.audioPath, s.output, request.path,
                                   request.audioStartMillis, request.audioCutMillis, error);
        if (!s.sound)
            return nullptr;
    }
    // At scale 2 (the usual one) each of the editor's pixels is one chroma sample
    // and four equal luma ones, converted by hand and only in the rows that changed:
    // the display mostly changes in a few places. Other scales are converted whole
    // and, for odd sizes, stretched by a pixel.
    s.scale = request.scale;
    if (request.scale != 2) {
        s.converter =
            sws_getContext(request.width, request.height, AV_PIX_FMT_RGB32, outWidth, outHeight,
                           AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
        if (!s.converter) {
            s.fail(error, "out of memory");
            return nullptr;
        }
        sws_setColorspaceDetails(s.converter, sws_getCoefficients(SWS_CS_ITU709), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    }
    s.picture = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.picture || !s.packet) {
        s.fail(error, "out of memory");
        return nullptr;
    }
    s.picture->format = AV_PIX_FMT_YUV420P;
    s.picture->width = outWidth;
    s.picture->height = outHeight;
    s.picture->color_range = AVCOL_RANGE_MPEG;
    s.picture->colorspace = AVCOL_SPC_BT709;
    if (av_frame_get_buffer(s.picture, 0) < 0) {
        s.fail(error, "out of memory");
        return nullptr;
    }

    s.file = std::make_unique<PendingFile>(request.path, error);
    if (!s.file->stream()) {
        s.fail(error, error);
        return nullptr;
    }
    // The libraries write the file themselves (an MP4's index is moved to the front
    // by reading it back), so by its name.
    std::fclose(s.file->stream());
    s.file->streamClosed();
    const std::string url = "file:" + s.file->temporaryPath();
    av_freep(&s.output->url);
    s.output->url = av_strdup(url.c_str());
    int result = avio_open(&s.output->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        s.fail(error, ffmpegError(result));
        return nullptr;
    }
    AVDictionary* options = nullptr;
    if (container == "mp4")
        av_dict_set(&options, "movflags", "+faststart", 0);
    result = avformat_write_header(s.output, &options);
    av_dict_free(&options);
    if (result < 0 || s.output->pb->error < 0) {
        s.fail(error, ffmpegError(result < 0 ? result : s.output->pb->error));
        return nullptr;
    }
    s.headerWritten = true;
    s.handOver = std::make_unique<PictureHandOver>(
        [&s](const std::vector<uint32_t>& pixels, bool changed, std::string& why) {
            return s.encodePicture(pixels, changed, why);
        });
    return video;
}

bool VideoFile::State::encode(AVFrame* frame, std::string& error) {
    int result = avcodec_send_frame(encoder, frame);
    if (result < 0)
        return fail(error, "the pictures could not be encoded (" + ffmpegError(result) + ")");
    for (;;) {
        result = avcodec_receive_packet(encoder, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return fail(error, "the pictures could not be encoded (" + ffmpegError(result) + ")");
        packet->duration = 1;
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        result = av_interleaved_write_frame(output, packet);
        av_packet_unref(packet);
        if (result < 0 || output->pb->error < 0)
            return fail(error, ffmpegError(result < 0 ? result : output->pb->error));
    }
}

void VideoFile::State::doublePicture(const std::vector<uint32_t>& pixels) {
    const YuvPlanes planes{picture->data[0],     picture->data[1],     picture->data[2],
                           picture->linesize[0], picture->linesize[1], picture->linesize[2]};
    if (shown.size() != pixels.size()) {
        writeDoubledRows(pixels.data(), width, 0, height, planes);
        shown = pixels;
        return;
    }
    // Only the pixels that differ from the picture the planes already hold, between
    // the first and the last row that differs.
    const size_t w = size_t(width);
    int first = 0;
    int end = height;
    while (first < end &&
           std::memcmp(&pixels[size_t(first) * w], &shown[size_t(first) * w], w * 4) == 0)
        ++first;
    while (end > first &&
           std::memcmp(&pixels[size_t(end - 1) * w], &shown[size_t(end - 1) * w], w * 4) == 0)
        --end;
    writeDoubledChanges(pixels.data(), shown.data(), width, first, end, planes);
}

bool VideoFile::State::sendPicture(std::string& error) {
    // The sound goes a frame ahead, so the muxer interleaves without holding much.
    if (sound && !sound->writeUntil(millisOf(frames + 1), error))
        return false;
    picture->pts = frames;
    if (!encode(picture, error))
        return false;
    ++frames;
    return true;
}

bool VideoFile::addFrame(const std::vector<uint32_t>& pixels, bool changed, std::string& error) {
    State& s = *state;
    if (pixels.size() != size_t(s.width) * size_t(s.height))
        return s.fail(error, "picture of the wrong size");
    const bool first = !s.anyAdded;
    s.anyAdded = true;
    return s.handOver->add(pixels, changed || first, error);
}

bool VideoFile::State::encodePicture(const std::vector<uint32_t>& pixels, bool changed,
                                     std::string& error) {
    if (changed) {
        // The encoder may still hold the buffer of the frame before (then it is copied,
        // so the rows that did not change stay as they were).
        if (av_frame_make_writable(picture) < 0)
            return fail(error, "out of memory");
        if (!converter) {
            doublePicture(pixels);
        } else {
            const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(pixels.data())};
            const int stride[1] = {width * 4};
            sws_scale(converter, source, stride, 0, height, picture->data, picture->linesize);
        }
    }
    return sendPicture(error);
}

bool VideoFile::finish(int64_t endMillis, bool replace, std::string& error,
                       const std::function<bool()>& stopRequested) {
    State& s = *state;
    if (!s.handOver->finish(error))
        return false;
    if (s.frames == 0)
        return s.fail(error, "no frame to write");
    for (;;) {
        // A long recording can hold the last picture for hours of video.
        if (stopRequested())
            return s.fail(error, "stopped");
        if (s.sound && !s.sound->writeUntil(s.millisOf(s.frames + 1), error))
            return false;
        int64_t end = endMillis;
        if (s.sound) {
            // A copied recording ends with its last whole packet, which may reach past
            // the cut; the cut ends the video.
            int64_t soundEnd = s.sound->ended() ? s.sound->endMillis() : INT64_MAX;
            if (s.soundCutMillis >= 0)
                soundEnd = std::min(soundEnd, s.soundCutMillis);
            end = std::max(end, soundEnd);
        }
        // Frames until the next one would start at or past the end.
        if (s.millisOf(s.frames) >= end)
            break;
        if (!s.sendPicture(error))
            return false;
    }
    if (!s.encode(nullptr, error))
        return false;
    int result = av_write_trailer(s.output);
    if (result < 0 || s.output->pb->error < 0)
        return s.fail(error, ffmpegError(result < 0 ? result : s.output->pb->error));
    result = avio_closep(&s.output->pb);
    if (result < 0)
        return s.fail(error, ffmpegError(result));
    if (stopRequested())
        return s.fail(error, "stopped");
    if (!s.file->commit(replace, error))
        return s.fail(error, error);
    return true;
}

} // namespace lumipane::play
