#include "VideoSound.h"

#include "FfmpegErrors.h"
#include "MediaFile.h"
#include "RecordingFormats.h"
#include "WavLength.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace lumipane::play {
namespace {

constexpr int kSoundRate = 48000;
// How many packets the sound may be made ahead of the pictures: about forty seconds
// of AAC or Opus, a megabyte or two. The further it may run ahead, the better it
// fills the moments when the picture encoder's threads wait for each other.
constexpr size_t kPacketsAhead = 2048;

// No song runs this long; a recording whose packets say otherwise is damaged, and
// a few kilobytes must not make a video of any length (dotframes' bound too).
constexpr int64_t kLongestMillis = 24LL * 3600 * 1000;
// A recording's packets follow each other; one that starts this much after the
// last one ended is a damaged time stamp, not a pause (a pause is silence).
constexpr int64_t kLongestGapMillis = 1000;
// A recording whose packets end this much before the length its file declares was
// cut short; less is the rounding of a last packet or an encoder's padding.
constexpr int64_t kShortfallMillis = 500;

std::string secondsText(int64_t millis) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", double(millis) / 1000);
    return text;
}

std::string cutShort(int64_t heldMillis, int64_t declaredMillis) {
    return "cut short: its sound ends at " + secondsText(heldMillis) + " of " +
           secondsText(declaredMillis);
}

// Codecs each container takes as they are.
bool fitsAsItIs(const AVFormatContext* output, const AVCodecParameters* codec) {
    const std::string container = output->oformat->name;
    switch (codec->codec_id) {
    case AV_CODEC_ID_AAC:
        // Raw ADTS streams carry their configuration in every frame, not where MP4
        // and Matroska look for it.
        return container != "webm" && codec->extradata_size > 0;
    case AV_CODEC_ID_OPUS:
        return container != "mp4";
    case AV_CODEC_ID_VORBIS:
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_MP3:
        return container == "matroska";
    default:
        return false;
    }
}

} // namespace

struct VideoSound::State {
    std::string path;
    std::string videoPath; // named by failures to write
    std::unique_ptr<lumipane::tools::MediaFile> media;
    AVFormatContext* input = nullptr; // the media's
    AVFormatContext* output = nullptr;
    int inputIndex = -1;
    AVStream* inStream = nullptr;
    AVStream* outStream = nullptr;
    AVPacket* packet = nullptr;
    bool copying = false;
    bool inputDone = false;
    bool done = false;
    int64_t startMillis = 0;
    int64_t cutMillis = -1;
    // Where the recording's timestamps begin; copying: the furthest packet end.
    int64_t firstTimestamp = AV_NOPTS_VALUE;
    int64_t reachedMillis = 0;
    // Where the recording's packets have reached, in its time base from its first
    // packet's time: a packet starting much later is damage (checkTime).
    int64_t packetsEnd = 0;

    // Decoding and encoding.
    AVCodecContext* decoder = nullptr;
    AVCodecContext* encoder = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* decoded = nullptr;
    AVFrame* toEncode = nullptr;
    int64_t silenceLeft = 0; // samples of silence still to put before the recording
    int64_t skipLeft = 0;    // samples of the recording's start still to drop
    int64_t samplesLimit = -1;
    int64_t samplesQueued = 0; // into the fifo, silence included
    int64_t samplesEncoded = 0;
    bool encoderFlushed = false;

    // The sound is made on a thread of its own (encoding it costs about as much as
    // drawing the pictures) and handed over packet by packet; the muxer is only
    // ever called from the pictures' thread.
    std::thread maker;
    std::mutex mutex;
    std::condition_variable handed; // a packet made or taken, or the maker finished
    std::deque<AVPacket*> made;     // in `madeTimeBase()`, oldest first
    bool stopping = false;
    bool makerFinished = false;
    std::string makerError;
    int64_t madeEndMillis = 0; // once finished: where the sound ends in video time
    bool allWritten = false;

    ~State() {
        stopMaker();
        for (AVPacket*& waiting : made)
            av_packet_free(&waiting);
        av_packet_free(&packet);
        av_frame_free(&decoded);
        av_frame_free(&toEncode);
        if (fifo)
            av_audio_fifo_free(fifo);
        swr_free(&resampler);
        avcodec_free_context(&decoder);
        avcodec_free_context(&encoder);
    }

    bool fail(std::string& error, const std::string& why) {
        error = path + ": " + why;
        return false;
    }

    bool openEncoding(std::string& error);
    bool checkTime(const AVPacket& packet, std::string& error);
    bool checkWhole(std::string& error) const;
    void make();
    void stopMaker();
    bool handOver(std::string& error);
    bool writeMade(int64_t millis, std::string& error);
    // The packets as the recording has them, or as the encoder makes them.
    AVRational madeTimeBase() const { return copying ? inStream->time_base : encoder->time_base; }
    bool copyAll(std::string& error);
    bool encodeAll(std::string& error);
    bool queueSamples(const uint8_t* const* data, int count, std::string& error);
    bool decodeMore(std::string& error);
    bool encodeFrame(int count, std::string& error);
    bool drainEncoder(std::string& error);
};

VideoSound::VideoSound() : state(std::make_unique<State>()) {}
VideoSound::~VideoSound() = default;

std::unique_ptr<VideoSound> VideoSound::open(const std::string& path, AVFormatContext* output,
                                             const std::string& videoPath, int64_t startMillis,
                                             int64_t cutMillis, std::string& error) {
    std::unique_ptr<VideoSound> sound(new VideoSound);
    State& s = *sound->state;
    s.path = path;
    s.videoPath = videoPath;
    s.output = output;
    s.startMillis = startMillis;
    s.cutMillis = cutMillis;
    // Read from a descriptor of our own: a name would be taken for a protocol
    // ("concat:", "http:") by FFmpeg.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        s.fail(error, std::strerror(errno));
        return nullptr;
    }
    WavLength wav;
    if (readWavLength(file, wav) && wav.heldMillis + kShortfallMillis < wav.declaredMillis) {
        std::fclose(file);
        s.fail(error, cutShort(wav.heldMillis, wav.declaredMillis));
        return nullptr;
    }
    int result = 0;
    std::string refused;
    s.media = lumipane::tools::MediaFile::open(file, nullptr, 0, nullptr, kRecordingDemuxers,
                                               result, refused);
    if (!s.media) {
        s.fail(error, !refused.empty() ? "not a recording (" + refused + "); give a " +
                                             kRecordingContainers + " file"
                                       : "cannot be read as sound (" + ffmpegError(result) + ")");
        return nullptr;
    }
    s.input = s.media->format();
    result = avformat_find_stream_info(s.input, nullptr);
    if (result < 0) {
        s.fail(error, "cannot be read as sound (" + ffmpegError(result) + ")");
        return nullptr;
    }
    s.inputIndex = av_find_best_stream(s.input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s.inputIndex < 0) {
        s.fail(error, "has no sound in it");
        return nullptr;
    }
    s.inStream = s.input->streams[s.inputIndex];
    s.packet = av_packet_alloc();
    s.outStream = avformat_new_stream(output, nullptr);
    if (!s.packet || !s.outStream) {
        s.fail(error, "out of memory");
        return nullptr;
    }
    s.copying = startMillis == 0 && fitsAsItIs(output, s.inStream->codecpar);
    if (s.copying) {
        if (avcodec_parameters_copy(s.outStream->codecpar, s.inStream->codecpar) < 0) {
            s.fail(error, "out of memory");
            return nullptr;
        }
        s.outStream->codecpar->codec_tag = 0;
        s.outStream->time_base = s.inStream->time_base;
        return sound;
    }
    if (!s.openEncoding(error))
        return nullptr;
    return sound;
}

bool VideoSound::State::openEncoding(std::string& error) {
    const AVCodec* decoderCodec = avcodec_find_decoder(inStream->codecpar->codec_id);
    if (!decoderCodec)
        return fail(error, "its sound is in a format this FFmpeg cannot decode");
    decoder = avcodec_alloc_context3(decoderCodec);
    if (!decoder || avcodec_parameters_to_context(decoder, inStream->codecpar) < 0)
        return fail(error, "out of memory");
    decoder->pkt_timebase = inStream->time_base;
    int result = avcodec_open2(decoder, decoderCodec, nullptr);
    if (result < 0)
        return fail(error, "its sound cannot be decoded (" + ffmpegError(result) + ")");
    if (decoder->ch_layout.nb_channels <= 0 || decoder->sample_rate <= 0)
        return fail(error, "its sound has no channels or no sample rate");

    const bool mp4 = std::strcmp(output->oformat->name, "mp4") == 0;
    const AVCodec* encoderCodec =
        mp4 ? avcodec_find_encoder(AV_CODEC_ID_AAC) : avcodec_find_encoder_by_name("libopus");
    if (!encoderCodec)
        return fail(error,
                    std::string("this FFmpeg has no ") + (mp4 ? "AAC" : "Opus") + " encoder");
    encoder = avcodec_alloc_context3(encoderCodec);
    if (!encoder)
        return fail(error, "out of memory");
    const int channels = std::min(decoder->ch_layout.nb_channels, 2);
    av_channel_layout_default(&encoder->ch_layout, channels);
    encoder->sample_rate = kSoundRate;
    encoder->sample_fmt =
        encoderCodec->sample_fmts ? encoderCodec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    encoder->bit_rate = channels == 1 ? 96000 : 160000;
    encoder->time_base = AVRational{1, kSoundRate};
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    result = avcodec_open2(encoder, encoderCodec, nullptr);
    if (result < 0)
        return fail(error, "the sound encoder did not start (" + ffmpegError(result) + ")");
    if (avcodec_parameters_from_context(outStream->codecpar, encoder) < 0)
        return fail(error, "out of memory");
    outStream->time_base = encoder->time_base;

    AVChannelLayout inLayout{};
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, decoder->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&inLayout, &decoder->ch_layout);
    result = swr_alloc_set_opts2(&resampler, &encoder->ch_layout, encoder->sample_fmt, kSoundRate,
                                 &inLayout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (result < 0 || swr_init(resampler) < 0)
        return fail(error, "its sound cannot be resampled");
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    fifo = av_audio_fifo_alloc(encoder->sample_fmt, channels, frameSize * 4);
    decoded = av_frame_alloc();
    toEncode = av_frame_alloc();
    if (!fifo || !decoded || !toEncode)
        return fail(error, "out of memory");
    if (startMillis > 0)
        silenceLeft = startMillis * kSoundRate / 1000;
    else
        skipLeft = -startMillis * kSoundRate / 1000;
    if (cutMillis >= 0)
        samplesLimit = cutMillis * kSoundRate / 1000;
    return true;
}

bool VideoSound::ended() const {
    return state->allWritten;
}

bool VideoSound::copied() const {
    return state->copying;
}

int64_t VideoSound::endMillis() const {
    State& s = *state;
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.madeEndMillis;
}

bool VideoSound::writeUntil(int64_t millis, std::string& error) {
    State& s = *state;
    if (s.allWritten)
        return true;
    // Started with the first pictures: the muxer has settled the stream's time base
    // by then, and a video that fails before costs no sound.
    if (!s.maker.joinable())
        s.maker = std::thread([&s] { s.make(); });
    return s.writeMade(millis, error);
}

void VideoSound::State::make() {
    std::string error;
    const bool ok = copying ? copyAll(error) : encodeAll(error);
    const std::lock_guard<std::mutex> lock(mutex);
    makerFinished = true;
    if (!ok && !stopping)
        makerError = error;
    madeEndMillis = copying ? reachedMillis : samplesEncoded * 1000 / kSoundRate;
    handed.notify_all();
}

void VideoSound::State::stopMaker() {
    if (!maker.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        handed.notify_all();
    }
    maker.join();
}

// The maker's packet to the pictures' thread, waiting while enough are ahead.
// False when the video is given up.
bool VideoSound::State::handOver(std::string& error) {
    AVPacket* copy = av_packet_alloc();
    if (!copy) {
        av_packet_unref(packet);
        return fail(error, "out of memory");
    }
    av_packet_move_ref(copy, packet);
    std::unique_lock<std::mutex> lock(mutex);
    handed.wait(lock, [this] { return stopping || made.size() < kPacketsAhead; });
    if (stopping) {
        lock.unlock();
        av_packet_free(&copy);
        return false;
    }
    made.push_back(copy);
    handed.notify_all();
    return true;
}

// Writes the packets made that start before `millis` of video time, waiting for
// the maker where it is behind. The packets' order, and so the file, is the same
// however the two threads run.
bool VideoSound::State::writeMade(int64_t millis, std::string& error) {
    for (;;) {
        AVPacket* next = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            handed.wait(lock, [this] { return !made.empty() || makerFinished; });
            if (!makerError.empty()) {
                error = makerError;
                return false;
            }
            if (made.empty()) {
                allWritten = true;
                return true;
            }
            if (av_rescale_q(made.front()->pts, madeTimeBase(), AVRational{1, 1000}) >= millis)
                return true;
            next = made.front();
            made.pop_front();
            handed.notify_all();
        }
        av_packet_rescale_ts(next, madeTimeBase(), outStream->time_base);
        next->stream_index = outStream->index;
        const int result = av_interleaved_write_frame(output, next);
        av_packet_free(&next);
        if (result < 0 || (output->pb && output->pb->error < 0)) {
            error = videoPath + ": " + ffmpegError(result < 0 ? result : output->pb->error);
            return false;
        }
    }
}

bool VideoSound::State::copyAll(std::string& error) {
    while (!done) {
        const int result = av_read_frame(input, packet);
        if (result == AVERROR_EOF) {
            done = true;
            return checkWhole(error);
        }
        if (result < 0)
            return fail(error, "reading stopped (" + ffmpegError(result) + ")");
        if (packet->stream_index == inputIndex && !checkTime(*packet, error)) {
            av_packet_unref(packet);
            return false;
        }
        if (packet->stream_index != inputIndex || packet->pts == AV_NOPTS_VALUE) {
            av_packet_unref(packet);
            continue;
        }
        packet->pts -= firstTimestamp;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= firstTimestamp;
        const int64_t startsAt =
            av_rescale_q(packet->pts, inStream->time_base, AVRational{1, 1000});
        if (cutMillis >= 0 && startsAt >= cutMillis) {
            av_packet_unref(packet);
            done = true;
            break;
        }
        reachedMillis =
            std::max(reachedMillis, av_rescale_q(packet->pts + packet->duration,
                                                 inStream->time_base, AVRational{1, 1000}));
        packet->pos = -1;
        if (!handOver(error))
            return false;
    }
    return true;
}

// Follows the time of the recording's packets: one that starts much later than the
// packets before it ended, or past 24 hours, is damage, never a reason to make a
// longer video.
bool VideoSound::State::checkTime(const AVPacket& p, std::string& error) {
    const int64_t duration = std::max<int64_t>(0, p.duration);
    if (p.pts == AV_NOPTS_VALUE) {
        packetsEnd += duration;
        return true;
    }
    if (firstTimestamp == AV_NOPTS_VALUE)
        firstTimestamp =
            inStream->start_time != AV_NOPTS_VALUE ? std::min(inStream->start_time, p.pts) : p.pts;
    const AVRational millis{1, 1000};
    const int64_t startsAt = av_rescale_q(p.pts - firstTimestamp, inStream->time_base, millis);
    const int64_t reached = av_rescale_q(packetsEnd, inStream->time_base, millis);
    if (startsAt > kLongestMillis || startsAt - reached > kLongestGapMillis)
        return fail(error, "damaged: its time stamps jump from " + secondsText(reached) + " to " +
                               secondsText(startsAt));
    packetsEnd = std::max(packetsEnd, p.pts - firstTimestamp + duration);
    return true;
}

// At the recording's end: its packets must reach the length the file declares, or
// it was cut short (a WAV's header, a FLAC's stream info say how long it is). A
// length guessed from the bit rate says nothing.
bool VideoSound::State::checkWhole(std::string& error) const {
    if (input->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return true;
    const AVRational millis{1, 1000};
    int64_t declared = -1;
    if (inStream->duration > 0)
        declared = av_rescale_q(inStream->duration, inStream->time_base, millis);
    else if (input->duration > 0)
        declared = av_rescale_q(input->duration, AVRational{1, AV_TIME_BASE}, millis);
    const int64_t reached = av_rescale_q(packetsEnd, inStream->time_base, millis);
    if (declared <= 0 || reached + kShortfallMillis >= declared)
        return true;
    error = path + ": " + cutShort(reached, declared);
    return false;
}

bool VideoSound::State::queueSamples(const uint8_t* const* data, int count, std::string& error) {
    if (samplesLimit >= 0)
        count = int(std::min<int64_t>(count, std::max<int64_t>(0, samplesLimit - samplesQueued)));
    if (count <= 0)
        return true;
    if (samplesQueued + count > kLongestMillis / 1000 * kSoundRate)
        return fail(error, "its sound runs past 24 hours, longer than any song");
    if (av_audio_fifo_write(fifo, reinterpret_cast<void**>(const_cast<uint8_t**>(data)), count) <
        count)
        return fail(error, "out of memory");
    samplesQueued += count;
    return true;
}

// Decodes the next packet's samples into the fifo, converted and placed in time.
bool VideoSound::State::decodeMore(std::string& error) {
    if (silenceLeft > 0) {
        const int count = int(std::min<int64_t>(silenceLeft, 4096));
        uint8_t** silence = nullptr;
        if (av_samples_alloc_array_and_samples(&silence, nullptr, encoder->ch_layout.nb_channels,
                                               count, encoder->sample_fmt, 0) < 0)
            return fail(error, "out of memory");
        av_samples_set_silence(silence, 0, count, encoder->ch_layout.nb_channels,
                               encoder->sample_fmt);
        const bool queued = queueSamples(silence, count, error);
        av_freep(&silence[0]);
        av_freep(&silence);
        silenceLeft -= count;
        return queued;
    }
    if (samplesLimit >= 0 && samplesQueued >= samplesLimit)
        inputDone = true;
    bool flushing = inputDone;
    if (!flushing) {
        int result = av_read_frame(input, packet);
        if (result == AVERROR_EOF) {
            if (!checkWhole(error))
                return false;
            flushing = true;
            inputDone = true;
            avcodec_send_packet(decoder, nullptr);
        } else if (result < 0) {
            return fail(error, "reading stopped (" + ffmpegError(result) + ")");
        } else {
            const bool ours = packet->stream_index == inputIndex;
            if (ours && !checkTime(*packet, error)) {
                av_packet_unref(packet);
                return false;
            }
            // A damaged packet costs its own samples, not the rest of the sound.
            result = ours ? avcodec_send_packet(decoder, packet) : 0;
            av_packet_unref(packet);
            if (result < 0 && result != AVERROR_INVALIDDATA)
                return fail(error, "its sound cannot be decoded (" + ffmpegError(result) + ")");
        }
    }
    for (;;) {
        int result = avcodec_receive_frame(decoder, decoded);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result == AVERROR_INVALIDDATA)
            continue;
        if (result < 0)
            return fail(error, "its sound cannot be decoded (" + ffmpegError(result) + ")");
        const int room = swr_get_out_samples(resampler, decoded->nb_samples);
        uint8_t** converted = nullptr;
        if (room <= 0 ||
            av_samples_alloc_array_and_samples(&converted, nullptr, encoder->ch_layout.nb_channels,
                                               room, encoder->sample_fmt, 0) < 0) {
            av_frame_unref(decoded);
            return fail(error, "out of memory");
        }
        int count =
            swr_convert(resampler, converted, room,
                        const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
        av_frame_unref(decoded);
        bool ok = count >= 0;
        int first = 0;
        if (ok && skipLeft > 0) {
            first = int(std::min<int64_t>(skipLeft, count));
            skipLeft -= first;
        }
        if (ok && count > first) {
            // Dropping the start: the planes from `first` on.
            uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
            const bool planar = av_sample_fmt_is_planar(encoder->sample_fmt);
            const int bytes = av_get_bytes_per_sample(encoder->sample_fmt);
            const int channels = encoder->ch_layout.nb_channels;
            for (int c = 0; c < (planar ? channels : 1); ++c)
                planes[c] =
                    converted[c] + size_t(first) * size_t(bytes) * size_t(planar ? 1 : channels);
            ok = queueSamples(planes, count - first, error);
        } else if (!ok) {
            fail(error, "its sound cannot be resampled");
        }
        av_freep(&converted[0]);
        av_freep(&converted);
        if (!ok)
            return false;
    }
    if (flushing) {
        // What the resampler still holds.
        uint8_t** rest = nullptr;
        const int room = swr_get_out_samples(resampler, 0);
        if (room > 0 &&
            av_samples_alloc_array_and_samples(&rest, nullptr, encoder->ch_layout.nb_channels, room,
                                               encoder->sample_fmt, 0) >= 0) {
            const int count = swr_convert(resampler, rest, room, nullptr, 0);
            bool ok = true;
            if (count > 0 && skipLeft < count) {
                // Rare enough (a start dropped past the end) to be left whole or dropped.
                ok = skipLeft == 0 ? queueSamples(rest, count, error) : true;
            }
            av_freep(&rest[0]);
            av_freep(&rest);
            if (!ok)
                return false;
        }
    }
    return true;
}

bool VideoSound::State::encodeFrame(int count, std::string& error) {
    av_frame_unref(toEncode);
    toEncode->nb_samples = count;
    toEncode->format = encoder->sample_fmt;
    toEncode->sample_rate = encoder->sample_rate;
    if (av_channel_layout_copy(&toEncode->ch_layout, &encoder->ch_layout) < 0 ||
        av_frame_get_buffer(toEncode, 0) < 0)
        return fail(error, "out of memory");
    if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(toEncode->data), count) < count)
        return fail(error, "out of memory");
    toEncode->pts = samplesEncoded;
    samplesEncoded += count;
    const int result = avcodec_send_frame(encoder, toEncode);
    if (result < 0)
        return fail(error, "the sound could not be encoded (" + ffmpegError(result) + ")");
    return drainEncoder(error);
}

bool VideoSound::State::drainEncoder(std::string& error) {
    for (;;) {
        const int result = avcodec_receive_packet(encoder, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return fail(error, "the sound could not be encoded (" + ffmpegError(result) + ")");
        if (!handOver(error))
            return false;
    }
}

bool VideoSound::State::encodeAll(std::string& error) {
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    while (!done) {
        if (av_audio_fifo_size(fifo) >= frameSize) {
            if (!encodeFrame(frameSize, error))
                return false;
            continue;
        }
        if (!inputDone || silenceLeft > 0) {
            if (!decodeMore(error))
                return false;
            continue;
        }
        // The recording has ended: the last, shorter frame, then what the encoder holds.
        if (av_audio_fifo_size(fifo) > 0 && !encodeFrame(av_audio_fifo_size(fifo), error))
            return false;
        if (avcodec_send_frame(encoder, nullptr) < 0 && !encoderFlushed)
            return fail(error, "the sound could not be encoded");
        encoderFlushed = true;
        if (!drainEncoder(error))
            return false;
        done = true;
    }
    return true;
}

} // namespace lumipane::play
