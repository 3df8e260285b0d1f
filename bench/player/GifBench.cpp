// lumipane-play writing the animated GIF of a song with a new dot page every
// 35 ms: the display changes at nearly every 33 ms frame, so a 4-minute song
// makes about 7,000 pictures. The real program runs as a child process, so its
// peak memory can be read: x_realtime is song seconds written per second of wall
// time, peak_rss_MiB the child's largest resident size, which should stay the
// same for a 1-minute and a 4-minute song (frames are streamed, never all held).
// x_cpu is song seconds per second of the child's processor time (all its threads),
// which a machine shared with other work disturbs far less than the wall time.

#include <benchmark/benchmark.h>

#include "PageSong.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using lumipane::bench::Bytes;
using lumipane::bench::Motion;
using lumipane::bench::pageSong;

// Pictures in the GIF, walked record by record so that none is held.
int gifFrames(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return -1;
    int frames = 0;
    GifRecordType record;
    do {
        if (DGifGetRecordType(gif, &record) != GIF_OK)
            break;
        GifByteType* block = nullptr;
        if (record == IMAGE_DESC_RECORD_TYPE) {
            int codeSize = 0;
            if (DGifGetImageDesc(gif) != GIF_OK || DGifGetCode(gif, &codeSize, &block) != GIF_OK)
                break;
            while (block && DGifGetCodeNext(gif, &block) == GIF_OK) {
            }
            ++frames;
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                break;
            while (block && DGifGetExtensionNext(gif, &block) == GIF_OK) {
            }
        }
    } while (record != TERMINATE_RECORD_TYPE);
    DGifCloseFile(gif, nullptr);
    return frames;
}

void BM_GifOfPageSong(benchmark::State& state) {
    const int seconds = int(state.range(0));
    const Motion motion = Motion(state.range(1));
    const auto dir = std::filesystem::temp_directory_path() / "lumipane-play-gif-bench";
    std::filesystem::create_directories(dir);
    const std::string song = (dir / "pages.mid").string();
    const std::string gif = (dir / "pages.gif").string();
    const Bytes bytes = pageSong(motion, seconds);
    std::ofstream(song, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    std::string program = LUMIPANE_PLAY;
    std::vector<std::string> args = {program,   "--plugin", LUMIPANE_BUNDLE_PATH, "--gif", gif,
                                     "--force", song};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    long peakKiB = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int spawned =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("lumipane-play --gif failed");
            break;
        }
        peakKiB = std::max(peakKiB, usage.ru_maxrss);
        cpuSeconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    state.counters["x_realtime"] = benchmark::Counter(double(seconds) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    state.counters["x_cpu"] =
        cpuSeconds > 0 ? double(seconds) * double(state.iterations()) / cpuSeconds : 0.0;
    state.counters["peak_rss_MiB"] = double(peakKiB) / 1024.0;
    state.counters["frames"] = gifFrames(gif);
    state.counters["gif_MiB"] =
        std::filesystem::exists(gif) ? double(std::filesystem::file_size(gif)) / 1048576.0 : 0.0;
    std::filesystem::remove_all(dir);
}
// Seconds of song, motion. One minute and four: the peak memory of the two should match.
BENCHMARK(BM_GifOfPageSong)
    ->ArgNames({"seconds", "motion"})
    ->Args({60, int(Motion::Band)})
    ->Args({240, int(Motion::Band)})
    ->Args({240, int(Motion::Dot)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
