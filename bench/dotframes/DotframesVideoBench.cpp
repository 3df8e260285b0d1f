// dotframes on a music video's length: 3:40 of H.264 at 480 x 360 and 30 frames a
// second into a MIDI file at the cable's pace (--max-fps 12.5), as a user runs it;
// the same program's peak memory on the first tenth and on the whole (flat memory:
// the two agree); and the speed on 20 s of 1920 x 1080. The videos are written once
// per run with FFmpeg's libx264 into a scratch folder (or kept in the folder
// DOTFRAMES_BENCH_VIDEOS names): a soft gradient, a dark disc circling, a striped
// band sliding and a patch of fine noise, so the decoder has real work.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Command.h"
#include "MeasuredProcess.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFramesPerSecond = 30;

struct TestClip {
    const char* name;
    int width, height;
    int seconds;
};
constexpr TestClip kMusicVideo{"music-video.mp4", 480, 360, 3 * 60 + 40};
constexpr TestClip kFullHd{"full-hd.mp4", 1920, 1080, 20};

// The luma plane of frame `index`; chroma stays neutral.
void drawFrame(const TestClip& clip, int index, AVFrame* frame,
               const std::vector<std::uint8_t>& noise) {
    const double t = double(index) / kFramesPerSecond;
    const double scale = clip.width / 480.0;
    const double discX = clip.width / 2 + 140 * scale * std::cos(t * 1.3);
    const double discY = clip.height / 2 + 100 * scale * std::sin(t * 1.3);
    const double radius = 60 * scale;
    const int bandWidth = int(120 * scale);
    const int bandX = int(t * 90 * scale) % (clip.width + bandWidth) - bandWidth;
    const int noiseX = int(360 * scale), noiseY = int(40 * scale);
    for (int y = 0; y < clip.height; ++y) {
        std::uint8_t* row = frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0];
        for (int x = 0; x < clip.width; ++x) {
            int level = 120 + int(100 * std::sin((x + y) * 0.004 / scale + t * 0.5));
            const double dx = x - discX, dy = y - discY;
            if (dx * dx + dy * dy < radius * radius)
                level = 20;
            if (x >= bandX && x < bandX + bandWidth && ((x + y) / 6) % 2 == 0)
                level = 235;
            if (x >= noiseX && y >= noiseY && x < noiseX + 64 && y < noiseY + 64)
                level = noise[std::size_t((y - noiseY + index) % 64 * 64 + (x - noiseX))];
            row[x] = std::uint8_t(std::clamp(level, 16, 235));
        }
    }
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < clip.height / 2; ++y)
            std::fill_n(frame->data[plane] + std::ptrdiff_t(y) * frame->linesize[plane],
                        clip.width / 2, std::uint8_t(128));
}

// Encodes the video frame by frame, so its length costs no memory here either.
void writeVideo(const TestClip& clip, const fs::path& path) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    AVFormatContext* output = nullptr;
    if (codec == nullptr ||
        avformat_alloc_output_context2(&output, nullptr, "mp4", path.c_str()) < 0)
        throw std::runtime_error("no libx264 or MP4 muxer");
    AVStream* stream = avformat_new_stream(output, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = clip.width;
    context->height = clip.height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{1, kFramesPerSecond};
    context->framerate = AVRational{kFramesPerSecond, 1};
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(context->priv_data, "preset", "veryfast", 0);
    av_opt_set(context->priv_data, "crf", "23", 0);
    bool ok = avcodec_open2(context, codec, nullptr) >= 0 &&
              avcodec_parameters_from_context(stream->codecpar, context) >= 0;
    stream->time_base = context->time_base;
    ok = ok && avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(output, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    frame->width = clip.width;
    frame->height = clip.height;
    frame->format = AV_PIX_FMT_YUV420P;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    std::vector<std::uint8_t> noise(64 * 64);
    std::mt19937 random(30);
    for (auto& value : noise)
        value = std::uint8_t(16 + random() % 220);
    const auto drain = [&] {
        while (ok && avcodec_receive_packet(context, packet) == 0) {
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ok = av_interleaved_write_frame(output, packet) >= 0;
        }
    };
    const int frames = clip.seconds * kFramesPerSecond;
    for (int i = 0; ok && i < frames; ++i) {
        ok = av_frame_make_writable(frame) >= 0;
        drawFrame(clip, i, frame, noise);
        frame->pts = i;
        ok = ok && avcodec_send_frame(context, frame) >= 0;
        drain();
    }
    ok = ok && avcodec_send_frame(context, nullptr) >= 0;
    drain();
    ok = ok && av_write_trailer(output) >= 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avio_closep(&output->pb);
    avformat_free_context(output);
    if (!ok)
        throw std::runtime_error("cannot write the video");
}

const fs::path& videoFolder() {
    static const lumipane::bench::ScratchDir scratch("dotframes-video-bench");
    static const fs::path folder = [] {
        const char* kept = std::getenv("DOTFRAMES_BENCH_VIDEOS");
        const fs::path root = kept != nullptr && *kept != '\0' ? fs::path(kept) : scratch.path;
        fs::create_directories(root);
        return root;
    }();
    return folder;
}

fs::path video(const TestClip& clip) {
    const fs::path path = videoFolder() / clip.name;
    if (!fs::exists(path))
        writeVideo(clip, path);
    return path;
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::vector<std::string> arguments(const fs::path& input, const fs::path& output) {
    // The README's command for a music video.
    return {input.string(), "--fill",    "--dither",     "floyd",   "--steady",
            "12",           "--max-fps", "12.5",         "--tempo", "120",
            "--force",      "-o",        output.string()};
}

// In-process through the library: the speed of the real path on one core.
void convertVideo(benchmark::State& state, const TestClip& clip) {
    const fs::path input = video(clip);
    const fs::path output = videoFolder() / (std::string(clip.name) + ".mid");
    double seconds = 0, cpuSeconds = 0;
    for (auto _ : state) {
        std::ostringstream out, errors;
        const double cpuStart = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const int status = dotframes::runDotframes(arguments(input, output), out, errors);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) {
            state.SkipWithError(errors.str().c_str());
            return;
        }
        cpuSeconds += processCpuSeconds() - cpuStart;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    const double runs = double(state.iterations());
    state.counters["frames/s"] = clip.seconds * kFramesPerSecond * runs / seconds;
    state.counters["x_realtime"] = clip.seconds * runs / seconds;
    // On a shared machine the wall clock counts other programs' turns too; the
    // processor time is what one core of our own spends.
    state.counters["x_realtime_cpu"] = clip.seconds * runs / cpuSeconds;
    state.counters["video_MB"] = double(fs::file_size(input)) / 1e6;
}

void BM_MusicVideoToMidi(benchmark::State& state) {
    convertVideo(state, kMusicVideo);
}
BENCHMARK(BM_MusicVideoToMidi)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_FullHdVideoToMidi(benchmark::State& state) {
    convertVideo(state, kFullHd);
}
BENCHMARK(BM_FullHdVideoToMidi)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The program itself on the first 22 s and on all 3:40: peak memory of each.
void BM_ProgramPeakMemory(benchmark::State& state) {
    const fs::path input = video(kMusicVideo);
    const fs::path work = videoFolder();
    long startPeak = 0, fullPeak = 0;
    for (auto _ : state) {
        std::vector<std::string> shortRun = arguments(input, work / "start.mid");
        std::vector<std::string> fullRun = arguments(input, work / "full.mid");
        shortRun.insert(shortRun.end(), {"--to", "22"});
        shortRun.insert(shortRun.begin(), DOTFRAMES_BINARY);
        fullRun.insert(fullRun.begin(), DOTFRAMES_BINARY);
        const auto first = lumipane::bench::runMeasured(shortRun, work);
        const auto whole = lumipane::bench::runMeasured(fullRun, work);
        if (first.exitStatus != 0 || whole.exitStatus != 0) {
            state.SkipWithError("dotframes failed");
            return;
        }
        state.SetIterationTime(whole.seconds);
        startPeak = std::max(startPeak, first.peakKilobytes);
        fullPeak = std::max(fullPeak, whole.peakKilobytes);
        state.counters["x_realtime_cpu"] = kMusicVideo.seconds / whole.cpuSeconds;
    }
    state.counters["peak_KB_22s"] = double(startPeak);
    state.counters["peak_KB_3m40s"] = double(fullPeak);
}
BENCHMARK(BM_ProgramPeakMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
