#include "MediaDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "MediaFile.h"

namespace dotframes {
namespace {

// The demuxers of the containers told apart by their first bytes (PictureFormat).
constexpr const char* kVideoDemuxers = "mov,matroska,avi,mpeg";

std::string ffmpegMessage(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string sizeProblem(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0)
        return "zero-size picture";
    if (width * height > kMaxPicturePixels)
        return "picture too large (" + std::to_string(width) + " x " + std::to_string(height) +
               "; at most " + std::to_string(kMaxPicturePixels / (1024 * 1024)) + " megapixels)";
    return {};
}

// FFmpeg's log goes to standard error by itself; dotframes says what went wrong in
// its own one line instead, with FFmpeg's last error as the detail (its return codes
// alone say little more than "invalid data").
thread_local std::string lastLoggedError;

void keepLastError(void*, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR)
        return;
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    lastLoggedError = text;
    while (!lastLoggedError.empty() &&
           (lastLoggedError.back() == '\n' || lastLoggedError.back() == '.'))
        lastLoggedError.pop_back();
}

std::string failure(int code) {
    std::string message = lastLoggedError.empty() ? ffmpegMessage(code) : lastLoggedError;
    lastLoggedError.clear();
    return message;
}

// A decoder's refusal of a picture's size, worded by FFmpeg in a few ways, said as
// ours; empty for any other failure.
std::string sizeRefusal(const std::string& detail) {
    if (detail.find("dimensions") == std::string::npos &&
        detail.find("Picture size") == std::string::npos)
        return {};
    return "zero-size or too large picture (at most " +
           std::to_string(kMaxPicturePixels / (1024 * 1024)) + " megapixels): " + detail;
}

} // namespace

struct MediaDecoder::State {
    std::unique_ptr<lumipane::tools::MediaFile> media;
    AVFormatContext* format = nullptr; // the media's
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    std::vector<std::uint8_t> rgba;
    bool flushed = false; // the decoder has been told the packets ended
    bool still = false;   // a picture file: its damage is not put in time

    ~State() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }

    std::int64_t micros(std::int64_t timestamp) const {
        return av_rescale_q(timestamp, stream->time_base, AVRational{1, 1000000});
    }
};

MediaDecoder::MediaDecoder(std::unique_ptr<State> state) : state(std::move(state)) {}
MediaDecoder::~MediaDecoder() = default;

// Finds the video stream and opens its decoder; false with the reason in `error`.
bool MediaDecoder::prepare(State& s, std::string& error) {
    int result = avformat_find_stream_info(s.format, nullptr);
    if (result < 0) {
        error = "damaged: " + failure(result);
        return false;
    }
    // An MP4 cut short before its index (written last) opens with no stream at all.
    if (s.format->nb_streams == 0) {
        error = "damaged or cut short: no streams in it";
        return false;
    }
    const AVCodec* decoder = nullptr;
    result = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (result == AVERROR_STREAM_NOT_FOUND) {
        error = "no video stream in the file";
        return false;
    }
    if (result < 0 || decoder == nullptr) {
        error = "no decoder for its video stream";
        return false;
    }
    s.stream = s.format->streams[result];
    for (unsigned i = 0; i < s.format->nb_streams; ++i)
        if (int(i) != result)
            s.format->streams[i]->discard = AVDISCARD_ALL;
    // A picture file's size may only be known once it is decoded (0 x 0 here): then
    // the decoder, bounded below, finds a bad one.
    const AVCodecParameters* parameters = s.stream->codecpar;
    if (!s.still || parameters->width != 0 || parameters->height != 0)
        error = sizeProblem(parameters->width, parameters->height);
    if (!error.empty())
        return false;

    s.codec = avcodec_alloc_context3(decoder);
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (s.codec == nullptr || s.packet == nullptr || s.frame == nullptr) {
        error = "not enough memory to decode";
        return false;
    }
    avcodec_parameters_to_context(s.codec, parameters);
    s.codec->pkt_timebase = s.stream->time_base;
    // A frame larger than the picture limit is refused by the decoder itself, and
    // damage stops decoding rather than being hidden; but the TIFF decoder would also
    // stop at any tag it does not know, even ResolutionUnit, which most TIFFs carry.
    s.codec->max_pixels = kMaxPicturePixels;
    if (decoder->id != AV_CODEC_ID_TIFF)
        s.codec->err_recognition |= AV_EF_EXPLODE;
    // One core: frame order and memory stay simple, and one core keeps up anyway.
    s.codec->thread_count = 1;
    result = avcodec_open2(s.codec, decoder, nullptr);
    if (result < 0) {
        error = "cannot decode its video: " + failure(result);
        return false;
    }
    return true;
}

std::unique_ptr<MediaDecoder> MediaDecoder::open(std::FILE* file, const std::uint8_t* head,
                                                 std::size_t headSize, const char* demuxer,
                                                 std::string& error) {
    av_log_set_callback(keepLastError);
    lastLoggedError.clear();
    auto state = std::make_unique<State>();
    state->still = demuxer != nullptr;
    int result = 0;
    std::string refused;
    state->media = lumipane::tools::MediaFile::open(file, head, headSize, demuxer, kVideoDemuxers,
                                                    result, refused);
    if (!state->media) {
        error = !refused.empty() ? "not a video container dotframes reads (" + refused + ")"
                : result == AVERROR_INVALIDDATA ? "not a picture or video that can be read"
                                                : ffmpegMessage(result);
        return nullptr;
    }
    state->format = state->media->format();
    // A pipe cannot go back to where a container keeps its index (an MP4's, often
    // written last): what fails then is not the file's fault.
    if (!prepare(*state, error)) {
        if (!state->media->seekable())
            error += " (read from a pipe, which cannot go back: save it to a file)";
        return nullptr;
    }
    return std::unique_ptr<MediaDecoder>(new MediaDecoder(std::move(state)));
}

MediaDecoder::Step MediaDecoder::decode(std::string& error) {
    State& s = *state;
    for (;;) {
        int result = avcodec_receive_frame(s.codec, s.frame);
        if (result == 0)
            return Step::Frame;
        if (result == AVERROR_EOF)
            return Step::End;
        if (result != AVERROR(EAGAIN)) {
            const std::string detail = failure(result);
            error = sizeRefusal(detail);
            if (error.empty())
                error = (s.still ? "damaged picture: " : "damaged video data: ") + detail;
            return Step::Failed;
        }
        if (s.flushed)
            return Step::End;
        result = av_read_frame(s.format, s.packet);
        if (result == AVERROR_EOF) {
            if (s.format->pb != nullptr && s.format->pb->error < 0) {
                error = "cannot be read to its end: " + ffmpegMessage(s.format->pb->error);
                return Step::Failed;
            }
            s.flushed = true;
            avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        if (result < 0) {
            error = "damaged or cut short: " + failure(result);
            return Step::Failed;
        }
        if (s.packet->stream_index != s.stream->index) {
            av_packet_unref(s.packet);
            continue;
        }
        const bool corrupt = (s.packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
        result = corrupt ? AVERROR_INVALIDDATA : avcodec_send_packet(s.codec, s.packet);
        const std::int64_t at = s.packet->pts != AV_NOPTS_VALUE ? s.micros(s.packet->pts) : -1;
        av_packet_unref(s.packet);
        if (result < 0 && result != AVERROR(EAGAIN)) {
            const std::string detail = failure(result);
            error = sizeRefusal(detail);
            if (!error.empty())
                return Step::Failed;
            error = s.still ? "damaged picture" : "damaged video data";
            if (at >= 0 && !s.still)
                error += " at " + std::to_string(at / 1000) + " ms";
            error += ": " + detail;
            return Step::Failed;
        }
    }
}

std::int64_t MediaDecoder::frameMicros() const {
    const std::int64_t timestamp = state->frame->best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE)
        return -1;
    const std::int64_t start =
        state->stream->start_time != AV_NOPTS_VALUE ? state->stream->start_time : 0;
    return state->micros(timestamp - start);
}

std::int64_t MediaDecoder::frameDurationMicros() const {
    return state->frame->pkt_duration > 0 ? state->micros(state->frame->pkt_duration) : -1;
}

int MediaDecoder::frameOrientation() const {
    const AVDictionaryEntry* entry = av_dict_get(state->frame->metadata, "Orientation", nullptr, 0);
    if (entry == nullptr)
        return 1;
    const int orientation = std::atoi(entry->value);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

bool MediaDecoder::convert(Picture& picture, std::string& error) {
    State& s = *state;
    const AVFrame& frame = *s.frame;
    error = sizeProblem(frame.width, frame.height);
    if (!error.empty())
        return false;
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    if (described == nullptr) {
        error = "a frame without a pixel format";
        return false;
    }
    const bool alpha = (described->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    // Same size: the scaler only converts the colours (and brings chroma to full size).
    // A picture gets exact rounding; a video the scaler's fast paths, several times
    // quicker, whose small errors vanish in a cell's average of many pixels.
    const int flags = s.still ? SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT : SWS_BILINEAR;
    s.scaler = sws_getCachedContext(s.scaler, frame.width, frame.height,
                                    AVPixelFormat(frame.format), frame.width, frame.height,
                                    AV_PIX_FMT_RGBA, flags, nullptr, nullptr, nullptr);
    if (s.scaler == nullptr) {
        error = std::string("cannot convert its pixels (") + described->name + ")";
        return false;
    }
    const std::size_t pixels = std::size_t(frame.width) * std::size_t(frame.height);
    try {
        s.rgba.resize(pixels * 4);
        picture.lumaAlpha.resize(pixels * 2);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for a " + std::to_string(frame.width) + " x " +
                std::to_string(frame.height) + " picture";
        return false;
    }
    std::uint8_t* planes[4] = {s.rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame.width * 4, 0, 0, 0};
    if (sws_scale(s.scaler, frame.data, frame.linesize, 0, frame.height, planes, strides) !=
        frame.height) {
        error = "cannot convert its pixels";
        return false;
    }
    const LuminanceTables& tables = luminanceTables();
    const std::uint8_t* p = s.rgba.data();
    std::uint16_t* out = picture.lumaAlpha.data();
    for (std::size_t i = 0; i < pixels; ++i, p += 4, out += 2) {
        std::uint32_t luma = tables.red[p[0]] + tables.green[p[1]] + tables.blue[p[2]];
        std::uint32_t opacity = 65535;
        if (alpha) {
            luma = (luma * p[3] + 127) / 255;
            opacity = std::uint32_t(p[3]) * 257;
        }
        out[0] = std::uint16_t(luma);
        out[1] = std::uint16_t(opacity);
    }
    picture.width = frame.width;
    picture.height = frame.height;
    picture.changed.reset();
    return true;
}

bool MediaDecoder::seek(std::int64_t micros) {
    State& s = *state;
    const std::int64_t start = s.stream->start_time != AV_NOPTS_VALUE ? s.stream->start_time : 0;
    const std::int64_t target =
        start + av_rescale_q(micros, AVRational{1, 1000000}, s.stream->time_base);
    if (av_seek_frame(s.format, s.stream->index, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(s.codec);
    s.flushed = false;
    return true;
}

std::int64_t MediaDecoder::durationMicros() const {
    // Matroska keeps each track's own length in a tag ("00:03:40.000000000"): the
    // file's length may be the audio's.
    const AVDictionaryEntry* tag = av_dict_get(state->stream->metadata, "DURATION", nullptr, 0);
    int hours = 0, minutes = 0;
    double seconds = 0;
    if (tag != nullptr && std::sscanf(tag->value, "%d:%d:%lf", &hours, &minutes, &seconds) == 3 &&
        hours >= 0 && minutes >= 0 && seconds >= 0 && seconds < 1e9)
        return std::int64_t((hours * 3600.0 + minutes * 60.0 + seconds) * 1e6);
    if (state->stream->duration > 0)
        return state->micros(state->stream->duration);
    if (state->format->duration > 0)
        return av_rescale_q(state->format->duration, AVRational{1, AV_TIME_BASE},
                            AVRational{1, 1000000});
    return -1;
}

std::int64_t MediaDecoder::nominalFrameMicros() const {
    const AVRational rate = state->stream->avg_frame_rate.num > 0 ? state->stream->avg_frame_rate
                                                                  : state->stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return 40000;
    const std::int64_t micros = av_rescale(1000000, rate.den, rate.num);
    // A frame rate below one an hour is a damaged header, not a slide show.
    return micros > 0 && micros <= 3600LL * 1000000 ? micros : 40000;
}

} // namespace dotframes
