/*
 * Decodes a video file with FFmpeg so the tests can check what was written: its container and
 * codec names, size, frame rate and frame count, the pixels of chosen frames, and the sound mixed
 * down to mono floats. decodeVideo opens one Decoder for the best video stream and, if there is
 * one, another for the best audio stream. Each packet read goes to its stream's decoder, and the
 * takeFrames lambda drains whatever frames that yields. Both decoders are flushed at the end of
 * the file, so frames they held back are counted too.
 */
#include "VideoDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace lumipane::play {
namespace {

// Owns the codec context for the best stream of one media type. index stays negative when the
// input has no such stream, and the destructor frees the context whether or not open succeeded.
struct Decoder {
    AVCodecContext* context = nullptr;
    int index = -1;
    ~Decoder() { avcodec_free_context(&context); }
    bool open(AVFormatContext* input, AVMediaType type) {
        index = av_find_best_stream(input, type, -1, -1, nullptr, 0);
        if (index < 0)
            return false;
        const AVCodecParameters* parameters = input->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        context = avcodec_alloc_context3(codec);
        // The packet time base lets the decoder give best_effort_timestamp in the stream's units,
        // which decodeVideo turns into seconds.
        context->pkt_timebase = input->streams[index]->time_base;
        return avcodec_parameters_to_context(context, parameters) >= 0 &&
               avcodec_open2(context, codec, nullptr) >= 0;
    }
};

Picture toRgb(const AVFrame* frame) {
    Picture picture;
    picture.width = frame->width;
    picture.height = frame->height;
    std::vector<uint8_t> rgb(size_t(frame->width) * size_t(frame->height) * 3);
    // The width and height are the same in and out, so only the pixel format changes, and point
    // sampling blends no neighbouring pixels.
    SwsContext* converter =
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                       frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    // BT.709 coefficients are used on both sides, with a limited-range source (0) and a full-range
    // destination (1). Brightness is 0, and contrast and saturation stay at unity (1 << 16).
    sws_setColorspaceDetails(converter, sws_getCoefficients(SWS_CS_ITU709), 0,
                             sws_getCoefficients(SWS_CS_ITU709), 1, 0, 1 << 16, 1 << 16);
    uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {frame->width * 3};
    sws_scale(converter, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(converter);
    // Packs each RGB24 triple into one 0xRRGGBB word: bytes 12 34 56 become 0x123456.
    picture.rgb.resize(size_t(frame->width) * size_t(frame->height));
    for (size_t i = 0; i < picture.rgb.size(); ++i)
        picture.rgb[i] =
            uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return picture;
}

} // namespace

// Returns early, with only the fields filled so far, when the file cannot be opened or probed or
// has no video stream it can decode.
DecodedVideo decodeVideo(const std::string& path, const std::vector<int64_t>& wanted) {
    DecodedVideo video;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0)
        return video;
    if (avformat_find_stream_info(input, nullptr) < 0) {
        avformat_close_input(&input);
        return video;
    }
    video.container = input->iformat->name;
    Decoder pictures;
    Decoder sound;
    if (!pictures.open(input, AVMEDIA_TYPE_VIDEO)) {
        avformat_close_input(&input);
        return video;
    }
    const AVStream* videoStream = input->streams[pictures.index];
    video.videoCodec = pictures.context->codec->name;
    video.width = pictures.context->width;
    video.height = pictures.context->height;
    video.framesPerSecond = av_q2d(videoStream->avg_frame_rate);
    SwrContext* mono = nullptr;
    const AVStream* audioStream = nullptr;
    // Audio is optional. audioStream stays null without it, and that null gates every later use of
    // sound and of the resampler.
    if (sound.open(input, AVMEDIA_TYPE_AUDIO)) {
        audioStream = input->streams[sound.index];
        video.audioCodec = sound.context->codec->name;
        video.audioRate = sound.context->sample_rate;
        AVChannelLayout one = AV_CHANNEL_LAYOUT_MONO;
        // Converts whatever channel layout and sample format the decoder gives into mono 32-bit
        // floats at the same rate.
        swr_alloc_set_opts2(&mono, &one, AV_SAMPLE_FMT_FLT, video.audioRate,
                            &sound.context->ch_layout, sound.context->sample_fmt,
                            sound.context->sample_rate, 0, nullptr);
        swr_init(mono);
    }

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t lastPts = -1;
    // This is one frame's length, so 25 fps gives 0.04 s.
    const double frameSeconds = video.framesPerSecond > 0 ? 1 / video.framesPerSecond : 0;
    auto takeFrames = [&](Decoder& decoder) {
        while (avcodec_receive_frame(decoder.context, frame) >= 0) {
            if (&decoder == &pictures) {
                const int64_t pts = frame->best_effort_timestamp;
                const double seconds = double(pts) * av_q2d(videoStream->time_base);
                // The frame number comes from the timestamp: at 25 fps, a frame at 0.4 s gets
                // index 10.
                const auto index = int64_t(std::llround(seconds * video.framesPerSecond));
                if (std::find(wanted.begin(), wanted.end(), index) != wanted.end())
                    video.pictures[index] = toRgb(frame);
                ++video.frames;
                lastPts = std::max(lastPts, pts);
            } else {
                // The sound's own time 0 is the video's: a start later than 0 (none
                // is written) would show as a gap here.
                std::vector<float> samples(size_t(frame->nb_samples) * 2 + 64);
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
                // The output capacity is the buffer's sample count. That is more than twice the
                // input frame's sample count, so the resampler has room beyond one frame's worth.
                const int got = swr_convert(mono, out, int(samples.size()),
                                            const_cast<const uint8_t**>(frame->extended_data),
                                            frame->nb_samples);
                if (got > 0)
                    video.audio.insert(video.audio.end(), samples.begin(), samples.begin() + got);
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == pictures.index) {
            avcodec_send_packet(pictures.context, packet);
            takeFrames(pictures);
        } else if (audioStream && packet->stream_index == sound.index) {
            avcodec_send_packet(sound.context, packet);
            takeFrames(sound);
        }
        av_packet_unref(packet);
    }
    // A null packet puts the decoder into draining, and the takeFrames call that follows collects
    // the frames still held inside it.
    avcodec_send_packet(pictures.context, nullptr);
    takeFrames(pictures);
    if (audioStream) {
        avcodec_send_packet(sound.context, nullptr);
        takeFrames(sound);
    }
    // The last timestamp plus one frame, so the last frame's display time counts: at 25 fps, a
    // last frame at 0.96 s gives 1.0 s.
    video.videoSeconds = double(lastPts) * av_q2d(videoStream->time_base) + frameSeconds;
    video.ok = video.frames > 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&mono);
    avformat_close_input(&input);
    return video;
}

} // namespace lumipane::play
