#pragma once
// Videos and still pictures made on the spot for the tests, through FFmpeg's own
// encoders and muxers (libavcodec, libavformat, libswscale).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PictureFiles.h"

namespace dotframes::test {

// A frame of a video to write: its picture and when it starts, in milliseconds.
struct VideoFrame {
    RgbaPicture picture;
    std::int64_t millis = 0;
};

namespace media {

inline AVFrame* frameOf(const RgbaPicture& picture, AVPixelFormat format) {
    AVFrame* frame = av_frame_alloc();
    frame->width = picture.width;
    frame->height = picture.height;
    frame->format = format;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    SwsContext* scaler = sws_getContext(picture.width, picture.height, AV_PIX_FMT_RGBA,
                                        picture.width, picture.height, format,
                                        SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    const std::uint8_t* planes[4] = {&picture.pixels[0].r, nullptr, nullptr, nullptr};
    const int strides[4] = {picture.width * 4, 0, 0, 0};
    sws_scale(scaler, planes, strides, 0, picture.height, frame->data, frame->linesize);
    sws_freeContext(scaler);
    return frame;
}

} // namespace media

// A video of `frames` in `muxer` ("mp4", "matroska", "avi") coded by `encoder`
// ("mpeg4", "libx264", ...); timestamps in milliseconds, as given, so gaps between
// frames may vary.
inline bool writeVideo(const std::filesystem::path& path, const char* muxer, const char* encoder,
                       const std::vector<VideoFrame>& frames, int framesPerSecond = 25) {
    if (frames.empty())
        return false;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    AVFormatContext* output = nullptr;
    if (codec == nullptr ||
        avformat_alloc_output_context2(&output, nullptr, muxer, path.c_str()) < 0)
        return false;
    AVStream* stream = avformat_new_stream(output, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = frames.front().picture.width;
    context->height = frames.front().picture.height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{1, 1000};
    context->framerate = AVRational{framesPerSecond, 1};
    context->gop_size = 12;
    // Near-lossless, so sharp black and white edges survive.
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * 2;
    if (std::string(encoder) == "libx264") {
        av_opt_set(context->priv_data, "preset", "ultrafast", 0);
        av_opt_set(context->priv_data, "crf", "18", 0);
    }
    if ((output->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(context, codec, nullptr) >= 0 &&
              avcodec_parameters_from_context(stream->codecpar, context) >= 0;
    stream->time_base = context->time_base;
    ok = ok && avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(output, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    const auto drain = [&] {
        while (ok && avcodec_receive_packet(context, packet) == 0) {
            // A frame lasts until the next; the last one a frame at the nominal rate.
            // Without it, MP4's edit list would end before the last frame.
            const auto next = std::find_if(frames.begin(), frames.end(), [&](const VideoFrame& f) {
                return f.millis > packet->pts;
            });
            packet->duration =
                next != frames.end() ? next->millis - packet->pts : 1000 / framesPerSecond;
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ok = av_interleaved_write_frame(output, packet) >= 0;
        }
    };
    for (std::size_t i = 0; ok && i < frames.size(); ++i) {
        AVFrame* frame = media::frameOf(frames[i].picture, AV_PIX_FMT_YUV420P);
        ok = frame != nullptr;
        if (ok) {
            frame->pts = frames[i].millis;
            ok = avcodec_send_frame(context, frame) >= 0;
        }
        av_frame_free(&frame);
        drain();
    }
    ok = ok && avcodec_send_frame(context, nullptr) >= 0;
    drain();
    ok = ok && av_write_trailer(output) >= 0;
    av_packet_free(&packet);
    avcodec_free_context(&context);
    if (output->pb != nullptr)
        avio_closep(&output->pb);
    avformat_free_context(output);
    return ok;
}

// A Matroska file with a second of silence and no video.
inline bool writeAudioOnly(const std::filesystem::path& path) {
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "matroska", path.c_str()) < 0)
        return false;
    AVStream* stream = avformat_new_stream(output, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    stream->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    stream->codecpar->sample_rate = 8000;
    av_channel_layout_default(&stream->codecpar->ch_layout, 1);
    stream->time_base = AVRational{1, 8000};
    bool ok = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
              avformat_write_header(output, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    for (int block = 0; ok && block < 10; ++block) {
        ok = av_new_packet(packet, 1600) >= 0;
        if (!ok)
            break;
        std::memset(packet->data, 0, 1600);
        packet->pts = packet->dts = block * 800;
        packet->duration = 800;
        packet->stream_index = stream->index;
        ok = av_interleaved_write_frame(output, packet) >= 0;
    }
    ok = ok && av_write_trailer(output) >= 0;
    av_packet_free(&packet);
    avio_closep(&output->pb);
    avformat_free_context(output);
    return ok;
}

// One picture coded by `encoder` ("mjpeg", "bmp", "tiff", "libwebp") in `format`;
// the packet those encoders make is the whole file.
inline std::vector<std::uint8_t> encodeStill(const RgbaPicture& picture, const char* encoder,
                                             AVPixelFormat format, bool lossless = true) {
    std::vector<std::uint8_t> bytes;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (codec == nullptr)
        return bytes;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = picture.width;
    context->height = picture.height;
    context->pix_fmt = format;
    context->time_base = AVRational{1, 25};
    // TIFF writes it as its resolution, and a zero resolution is refused when read.
    context->sample_aspect_ratio = AVRational{1, 1};
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * 2;
    if (lossless)
        av_opt_set(context->priv_data, "lossless", "1", 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = media::frameOf(picture, format);
    if (frame != nullptr && avcodec_open2(context, codec, nullptr) >= 0 &&
        avcodec_send_frame(context, frame) >= 0 && avcodec_send_frame(context, nullptr) >= 0 &&
        avcodec_receive_packet(context, packet) == 0)
        bytes.assign(packet->data, packet->data + packet->size);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return bytes;
}

// A JPEG with an EXIF block holding only `orientation`, put right after its start
// marker as cameras do.
inline std::vector<std::uint8_t> withExifOrientation(const std::vector<std::uint8_t>& jpeg,
                                                     int orientation) {
    const std::uint8_t tiff[] = {'I',
                                 'I',
                                 42,
                                 0,
                                 8,
                                 0,
                                 0,
                                 0, // little-endian, IFD at 8
                                 1,
                                 0, // one entry
                                 0x12,
                                 0x01,
                                 3,
                                 0,
                                 1,
                                 0,
                                 0,
                                 0, // Orientation, SHORT, 1
                                 std::uint8_t(orientation),
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0}; // no next IFD
    std::vector<std::uint8_t> segment = {'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), std::begin(tiff), std::end(tiff));
    const std::size_t length = segment.size() + 2;
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length)});
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

} // namespace dotframes::test
