// dotframes on a 4-minute, 30 frames a second animation: 7,200 PNG frames of 480 x 360
// in a folder, converted into a MIDI file the way a user would run it. The frames are
// written once per run of the benchmark into a scratch folder (a soft gradient, a dark
// disc circling, a striped band sliding and a patch of fine noise, so PNG decoding has
// real work); the timed path is the whole of it, PNG decoding included. The process
// runs sample peak memory for the first 720 frames and for all 7,200: flat memory
// means the two agree.

#include <benchmark/benchmark.h>

#include <gif_lib.h>
#include <png.h>
#include <stdlib.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

constexpr int kWidth = 480;
constexpr int kHeight = 360;
constexpr int kFramesPerSecond = 30;
constexpr int kFrames = 4 * 60 * kFramesPerSecond;
constexpr int kShortFrames = kFrames / 10;
constexpr double kAnimationSeconds = double(kFrames) / kFramesPerSecond;

void drawFrame(int index, std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& noise) {
    const double t = double(index) / kFramesPerSecond;
    const double discX = kWidth / 2 + 140 * std::cos(t * 1.3);
    const double discY = kHeight / 2 + 100 * std::sin(t * 1.3);
    const int bandX = int(t * 90) % (kWidth + 120) - 120;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &rgb[(std::size_t(y) * kWidth + x) * 3];
            int level = 120 + int(100 * std::sin((x + y) * 0.004 + t * 0.5));
            const double dx = x - discX, dy = y - discY;
            if (dx * dx + dy * dy < 60 * 60)
                level = 20;
            if (x >= bandX && x < bandX + 120 && ((x + y) / 6) % 2 == 0)
                level = 235;
            if (x >= 360 && y >= 40 && x < 424 && y < 104)
                level = noise[std::size_t((y - 40 + index) % 64 * 64 + (x - 360))];
            p[0] = std::uint8_t(level);
            p[1] = std::uint8_t(std::clamp(level + 10, 0, 255));
            p[2] = std::uint8_t(std::clamp(level - 10, 0, 255));
        }
    }
}

struct Animation {
    fs::path full;  // every frame
    fs::path start; // the first tenth, as links to the same files
    std::uintmax_t bytes = 0;
};

// The frames go to a scratch folder removed at exit, or, when DOTFRAMES_BENCH_FRAMES
// names a folder, there, where they are kept for later runs.
const Animation& animation() {
    static const lumipane::bench::ScratchDir scratch("dotframes-bench");
    static const Animation made = [] {
        Animation a;
        const char* kept = std::getenv("DOTFRAMES_BENCH_FRAMES");
        const fs::path root = kept != nullptr && *kept != '\0' ? fs::path(kept) : scratch.path;
        a.full = root / "frames";
        a.start = root / "start";
        fs::create_directories(a.full);
        fs::create_directories(a.start);
        std::vector<std::uint8_t> rgb(std::size_t(kWidth) * kHeight * 3);
        std::vector<std::uint8_t> noise(64 * 64);
        std::mt19937 random(30);
        for (auto& value : noise)
            value = std::uint8_t(random());
        for (int i = 0; i < kFrames; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame%05d.png", i + 1);
            const fs::path file = a.full / name;
            if (!fs::exists(file)) {
                drawFrame(i, rgb, noise);
                png_image image;
                std::memset(&image, 0, sizeof image);
                image.version = PNG_IMAGE_VERSION;
                image.width = kWidth;
                image.height = kHeight;
                image.format = PNG_FORMAT_RGB;
                if (!png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr))
                    throw std::runtime_error("cannot write a frame");
            }
            a.bytes += fs::file_size(file);
            if (i < kShortFrames && !fs::exists(a.start / name))
                fs::create_hard_link(file, a.start / name);
        }
        return a;
    }();
    return made;
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::vector<std::string> arguments(const fs::path& folder, const fs::path& output) {
    return {folder.string(), "--fps", "30", "--dither",     "floyd",
            "--steady",      "12",    "-o", output.string()};
}

// In-process through the library: the speed of the real path, one core.
void BM_AnimationToMidi(benchmark::State& state) {
    const Animation& a = animation();
    const fs::path output = a.full.parent_path() / "animation.mid";
    double seconds = 0, cpuSeconds = 0;
    for (auto _ : state) {
        std::ostringstream out, errors;
        const double cpuStart = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const int status = dotframes::runDotframes(arguments(a.full, output), out, errors);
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
    state.counters["frames/s"] = kFrames * runs / seconds;
    state.counters["x_realtime"] = kAnimationSeconds * runs / seconds;
    // On a shared machine the wall clock counts other programs' turns too; the
    // processor time is what one core of our own spends.
    state.counters["x_realtime_cpu"] = kAnimationSeconds * runs / cpuSeconds;
    state.counters["png_KB_per_frame"] = double(a.bytes) / kFrames / 1024.0;
    state.counters["mid_KB"] = double(fs::file_size(output)) / 1024.0;
}
BENCHMARK(BM_AnimationToMidi)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

// The program itself on the first tenth and on the whole: peak memory of each.
void BM_ProgramPeakMemory(benchmark::State& state) {
    const Animation& a = animation();
    const fs::path work = a.full.parent_path();
    long startPeak = 0, fullPeak = 0;
    double fullSeconds = 0, fullCpuSeconds = 0;
    for (auto _ : state) {
        std::vector<std::string> shortRun = arguments(a.start, work / "start.mid");
        std::vector<std::string> fullRun = arguments(a.full, work / "full.mid");
        shortRun.insert(shortRun.begin(), DOTFRAMES_BINARY);
        fullRun.insert(fullRun.begin(), DOTFRAMES_BINARY);
        const auto first = lumipane::bench::runMeasured(shortRun, work);
        const auto whole = lumipane::bench::runMeasured(fullRun, work);
        if (first.exitStatus != 0 || whole.exitStatus != 0) {
            state.SkipWithError("dotframes failed");
            return;
        }
        state.SetIterationTime(whole.seconds);
        fullSeconds += whole.seconds;
        fullCpuSeconds += whole.cpuSeconds;
        startPeak = std::max(startPeak, first.peakKilobytes);
        fullPeak = std::max(fullPeak, whole.peakKilobytes);
    }
    state.counters["peak_KB_720_frames"] = double(startPeak);
    state.counters["peak_KB_7200_frames"] = double(fullPeak);
    state.counters["x_realtime"] = kAnimationSeconds * double(state.iterations()) / fullSeconds;
    state.counters["x_realtime_cpu"] =
        kAnimationSeconds * double(state.iterations()) / fullCpuSeconds;
}
BENCHMARK(BM_ProgramPeakMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// A GIF of tiny frames on the largest screen dotframes takes (8192 x 8192): each
// frame is a 2 x 2 patch, some 23 bytes of file, so its cost should be that of the
// dots it touches, not of the 64 megapixels.
void BM_TinyFramesOnAHugeGifScreen(benchmark::State& state) {
    constexpr int kSide = 8192;
    constexpr int kGifFrames = 200;
    static const lumipane::bench::ScratchDir scratch("dotframes-gif-bench");
    const fs::path gifPath = scratch.path / "huge-screen.gif";
    if (!fs::exists(gifPath)) {
        int error = 0;
        GifFileType* gif = EGifOpenFileName(gifPath.c_str(), false, &error);
        GifColorType colours[2] = {{255, 255, 255}, {0, 0, 0}};
        ColorMapObject* map = GifMakeMapObject(2, colours);
        bool ok = gif != nullptr && EGifPutScreenDesc(gif, kSide, kSide, 1, 0, map) == GIF_OK;
        if (ok)
            EGifSetGifVersion(gif, true);
        std::mt19937 random(23);
        for (int i = 0; ok && i < kGifFrames; ++i) {
            GraphicsControlBlock control{};
            control.DisposalMode = DISPOSE_DO_NOT;
            control.DelayTime = 4;
            control.TransparentColor = NO_TRANSPARENT_COLOR;
            GifByteType extension[4];
            const std::size_t length = EGifGCBToExtension(&control, extension);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK &&
                 EGifPutImageDesc(gif, int(random() % (kSide - 2)), int(random() % (kSide - 2)), 2,
                                  2, false, nullptr) == GIF_OK;
            GifPixelType line[2] = {1, 1};
            ok = ok && EGifPutLine(gif, line, 2) == GIF_OK && EGifPutLine(gif, line, 2) == GIF_OK;
        }
        if (gif != nullptr)
            ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
        GifFreeMapObject(map);
        if (!ok) {
            state.SkipWithError("cannot write the GIF");
            return;
        }
    }
    const fs::path output = scratch.path / "huge-screen.mid";
    double cpuSeconds = 0;
    for (auto _ : state) {
        std::ostringstream out, errors;
        fs::remove(output);
        const double cpuStart = processCpuSeconds();
        const int status =
            dotframes::runDotframes({gifPath.string(), "-o", output.string()}, out, errors);
        if (status != 0) {
            state.SkipWithError(errors.str().c_str());
            return;
        }
        cpuSeconds += processCpuSeconds() - cpuStart;
    }
    const double runs = double(state.iterations());
    state.counters["ms_cpu_per_frame"] = cpuSeconds * 1000 / (kGifFrames * runs);
    state.counters["gif_bytes_per_frame"] = double(fs::file_size(gifPath)) / kGifFrames;
}
BENCHMARK(BM_TinyFramesOnAHugeGifScreen)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
