// lumipane-play writing an MP4 at --scale 2 of a song with a new dot page every
// 35 ms, with a WAV recording as long as the song for its sound (encoded to AAC):
// the band changes most of the matrix at nearly every frame, the walking dot hardly
// anything. x_realtime is song seconds written per second of wall time, x_cpu per
// second of the child's processor time (all its threads: the encoders run several),
// peak_rss_MiB the child's largest resident size, which should differ between a
// 1-minute and a 4-minute song only by the container's index of every packet (a few
// megabytes): frames and sound are streamed, never all held.

#include <benchmark/benchmark.h>

#include "MeasuredProcess.h"
#include "PageSong.h"
#include "ScratchDir.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using lumipane::bench::Bytes;
using lumipane::bench::Motion;

void putLittle(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(char(value >> (8 * i) & 0xFF));
}

// A stereo 44.1 kHz 16-bit WAV of a 440 Hz tone, written a second at a time.
void writeToneWav(const std::filesystem::path& path, int seconds) {
    constexpr int kRate = 44100;
    const uint32_t dataBytes = uint32_t(seconds) * kRate * 4;
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    putLittle(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLittle(out, 16, 4);
    putLittle(out, 1, 2);
    putLittle(out, 2, 2);
    putLittle(out, kRate, 4);
    putLittle(out, kRate * 4, 4);
    putLittle(out, 4, 2);
    putLittle(out, 16, 2);
    out.write("data", 4);
    putLittle(out, dataBytes, 4);
    std::vector<char> second(size_t(kRate) * 4);
    for (int s = 0; s < seconds; ++s) {
        for (int i = 0; i < kRate; ++i) {
            const auto v = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / kRate));
            for (int c = 0; c < 2; ++c) {
                second[size_t(i) * 4 + size_t(c) * 2] = char(v & 0xFF);
                second[size_t(i) * 4 + size_t(c) * 2 + 1] = char(v >> 8 & 0xFF);
            }
        }
        out.write(second.data(), std::streamsize(second.size()));
    }
}

double videoSeconds(const std::string& path) {
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    double seconds = -1;
    if (avformat_find_stream_info(input, nullptr) >= 0 && input->duration > 0)
        seconds = double(input->duration) / AV_TIME_BASE;
    avformat_close_input(&input);
    return seconds;
}

void BM_VideoOfPageSong(benchmark::State& state) {
    const int seconds = int(state.range(0));
    const Motion motion = Motion(state.range(1));
    const lumipane::bench::ScratchDir dir("lumipane-play-video-bench");
    const std::string song = (dir.path / "pages.mid").string();
    const std::string wav = (dir.path / "take.wav").string();
    const std::string video = (dir.path / "pages.mp4").string();
    const Bytes bytes = lumipane::bench::pageSong(motion, seconds);
    std::ofstream(song, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    writeToneWav(wav, seconds);

    const std::vector<std::string> args = {LUMIPANE_PLAY, "--plugin", LUMIPANE_BUNDLE_PATH,
                                           "--video",     video,      "--scale",
                                           "2",           "--audio",  wav,
                                           "--force",     song};
    long peakKiB = 0;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        const lumipane::bench::ProcessRun run = lumipane::bench::runMeasured(args, dir.path);
        if (run.exitStatus != 0) {
            state.SkipWithError("lumipane-play --video failed");
            break;
        }
        peakKiB = std::max(peakKiB, run.peakKilobytes);
        cpuSeconds += run.cpuSeconds;
        wallSeconds += run.seconds;
        state.SetIterationTime(run.seconds);
    }
    const double played = double(seconds) * double(state.iterations());
    state.counters["x_realtime"] = wallSeconds > 0 ? played / wallSeconds : 0.0;
    state.counters["x_cpu"] = cpuSeconds > 0 ? played / cpuSeconds : 0.0;
    state.counters["peak_rss_MiB"] = double(peakKiB) / 1024.0;
    state.counters["video_s"] = videoSeconds(video);
    state.counters["video_MiB"] = std::filesystem::exists(video)
                                      ? double(std::filesystem::file_size(video)) / 1048576.0
                                      : 0.0;
}
// Seconds of song, motion. One minute and four: the peak memory of the two should match.
BENCHMARK(BM_VideoOfPageSong)
    ->ArgNames({"seconds", "motion"})
    ->Args({60, int(Motion::Band)})
    ->Args({240, int(Motion::Band)})
    ->Args({240, int(Motion::Dot)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
