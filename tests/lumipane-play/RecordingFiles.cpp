/*
 * Writes an audio file holding a mono 48 kHz, 1 kHz sine tone at 0.37 of full scale, made with the
 * named encoder and muxer, and returns whether every step worked. Encoded packets are gathered in
 * memory first, so the last one's timestamps can be pushed `lateMillis` later before anything is
 * muxed. Each step runs only while `ok` holds, and all allocations are freed on every path past
 * the first return.
 */
#include "RecordingFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <vector>

namespace lumipane::play {

bool writeRecording(const std::string& path, const char* encoderName, const char* muxer,
                    double seconds, int64_t lateMillis) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    AVFormatContext* output = nullptr;
    if (!codec || avformat_alloc_output_context2(&output, nullptr, muxer, path.c_str()) < 0)
        return false;
    AVStream* stream = avformat_new_stream(output, nullptr);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->sample_rate = 48000;
    av_channel_layout_default(&encoder->ch_layout, 1);
    // The switch below writes only S16, S32 and float samples (planar or packed), so an encoder
    // whose first format is anything else makes the call fail.
    encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    encoder->bit_rate = 32000;
    encoder->time_base = AVRational{1, 48000};
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(encoder, codec, nullptr) >= 0 &&
              avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
    stream->time_base = encoder->time_base;
    ok = ok && avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(output, nullptr) >= 0;

    std::vector<AVPacket*> packets;
    AVPacket* packet = av_packet_alloc();
    // Clones each ready packet into `packets` and unrefs the working one so it can be reused.
    const auto drain = [&] {
        while (avcodec_receive_packet(encoder, packet) == 0) {
            packets.push_back(av_packet_clone(packet));
            av_packet_unref(packet);
        }
    };
    AVFrame* frame = av_frame_alloc();
    // A frame_size of 0 means the encoder takes frames of any size, so 1024 samples are used.
    frame->nb_samples = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    frame->format = encoder->sample_fmt;
    frame->sample_rate = encoder->sample_rate;
    ok = ok && av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout) >= 0 &&
         av_frame_get_buffer(frame, 0) >= 0;
    // For example, 0.5 s gives 24000 samples; the last frame is still full size, so it may run
    // past `total`.
    const auto total = int64_t(std::lround(seconds * 48000));
    for (int64_t at = 0; ok && at < total; at += frame->nb_samples) {
        ok = av_frame_make_writable(frame) >= 0;
        // One channel: planar and packed samples lie alike.
        for (int i = 0; ok && i < frame->nb_samples; ++i) {
            // The pts counts samples at 1/48000 s, so a 1000 Hz tone repeats every 48 samples.
            const double value = 0.37 * std::sin(2 * M_PI * 1000 * double(at + i) / 48000);
            switch (av_get_packed_sample_fmt(encoder->sample_fmt)) {
            case AV_SAMPLE_FMT_S16:
                reinterpret_cast<int16_t*>(frame->data[0])[i] = int16_t(value * 32767);
                break;
            case AV_SAMPLE_FMT_S32:
                reinterpret_cast<int32_t*>(frame->data[0])[i] = int32_t(value * 2147483647.0);
                break;
            case AV_SAMPLE_FMT_FLT:
                reinterpret_cast<float*>(frame->data[0])[i] = float(value);
                break;
            default:
                ok = false;
            }
        }
        frame->pts = at;
        ok = ok && avcodec_send_frame(encoder, frame) >= 0;
        drain();
    }
    // A null frame flushes the encoder, and drain picks up its delayed packets.
    ok = ok && avcodec_send_frame(encoder, nullptr) >= 0;
    drain();
    ok = ok && !packets.empty();
    if (ok) {
        // Milliseconds become 1/48000 s ticks at 48 each: 250 ms shifts the last packet by 12000
        // ticks.
        packets.back()->pts += lateMillis * 48;
        packets.back()->dts += lateMillis * 48;
    }
    for (AVPacket*& made : packets) {
        if (ok) {
            // avformat_write_header may change the stream's time base, so packets are rescaled
            // from the encoder's.
            av_packet_rescale_ts(made, encoder->time_base, stream->time_base);
            made->stream_index = stream->index;
            ok = av_interleaved_write_frame(output, made) >= 0;
        }
        // Every clone is freed, whether or not it was written.
        av_packet_free(&made);
    }
    ok = ok && av_write_trailer(output) >= 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
    if (output->pb)
        avio_closep(&output->pb);
    avformat_free_context(output);
    return ok;
}

} // namespace lumipane::play
