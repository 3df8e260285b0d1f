// lumipane-play stopped by a signal (Ctrl-C's SIGINT, SIGTERM, SIGHUP) while it
// writes PNGs, a GIF or a video: during the song, after it, and while a video is
// lengthened to its recording. Each run is a child process whose standard error
// stands in for a terminal, so the progress line shows; the signal comes when that
// line shows a given stage, never after a given time.

#include "PlayFixture.h"
#include "SmfImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lumipane::play {
namespace {

enum class Stage {
    DuringTheSong,   // the progress line is first drawn
    AfterTheSong,    // the progress line is wiped: the song is over, the file not yet named
    LengtheningVideo // after the song, once the video file has grown again
};

const char* stageName(Stage stage) {
    return stage == Stage::DuringTheSong  ? "during the song"
           : stage == Stage::AfterTheSong ? "after the song"
                                          : "while the video is lengthened";
}

// A standard error that sends `signal` to this process when the progress line reaches
// `stage`.
struct SignallingStream {
    Stage stage = Stage::DuringTheSong;
    int signal = 0;
    std::string watchedFile; // LengtheningVideo: the prefix of the temporary file's name
    bool sent = false;
    std::thread watcher;

    static off_t sizeOfFileStartingWith(const std::string& prefix) {
        const std::filesystem::path folder = std::filesystem::path(prefix).parent_path();
        const std::string name = std::filesystem::path(prefix).filename().string();
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().filename().string().rfind(name, 0) == 0) {
                struct stat info {};
                if (stat(entry.path().c_str(), &info) == 0)
                    return info.st_size;
            }
        return -1;
    }

    void onText(const std::string& text) {
        if (sent)
            return;
        const bool drawn = text.find("writing") != std::string::npos;
        const bool wiped = !drawn && text.find("\r\x1b[K") != std::string::npos;
        if (stage == Stage::DuringTheSong && drawn) {
            sent = true;
            std::raise(signal);
        } else if (stage == Stage::AfterTheSong && wiped) {
            sent = true;
            std::raise(signal);
        } else if (stage == Stage::LengtheningVideo && wiped) {
            sent = true;
            // The video grows again once the pictures after the song's end are written.
            const off_t atTheEnd = sizeOfFileStartingWith(watchedFile);
            watcher = std::thread([this, atTheEnd] {
                while (sizeOfFileStartingWith(watchedFile) <= atTheEnd)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                kill(getpid(), signal);
            });
            watcher.detach();
        }
    }

    static ssize_t write(void* cookie, const char* data, size_t size) {
        static_cast<SignallingStream*>(cookie)->onText(std::string(data, size));
        return ssize_t(size);
    }
};

// 8-bit mono silence at 8 kHz: a small file for a long recording.
Bytes silentWav(int seconds) {
    const uint32_t samples = uint32_t(seconds) * 8000;
    Bytes wav;
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.push_back(uint8_t(value >> (8 * i)));
    };
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    put(36 + samples, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(8000, 4);
    put(8000, 4);
    put(1, 2);
    put(8, 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put(samples, 4);
    wav.resize(wav.size() + samples, 0x80);
    return wav;
}

TEST_F(PlayEndToEnd, AStopSignalLeavesNoFileAndEndsWithTheSignalsStatus) {
    // Long enough for the progress line; the dots change every second.
    std::vector<std::pair<int, Bytes>> pages;
    for (int second = 0; second <= 21; ++second)
        pages.push_back({second * 1000, rolandPage(band(second))});
    const std::string song = write("long.mid", timedSong(pages));
    // An hour of sound holds the last picture for an hour of video.
    const std::string recording = write("hour.wav", silentWav(3600));
    struct Case {
        std::vector<std::string> output;
        std::string file; // where the output goes
        Stage stage;
    };
    const std::string pngs = (dir_ / "pngs").string();
    const std::string gif = (dir_ / "movie.gif").string();
    const std::string video = (dir_ / "movie.mkv").string();
    const std::vector<std::string> videoArgs = {"--video", video, "--fps", "2"};
    const std::vector<std::string> lengthened = {"--video", video, "--audio", recording};
    const Case cases[] = {
        {{"--png", pngs}, pngs, Stage::DuringTheSong}, {{"--png", pngs}, pngs, Stage::AfterTheSong},
        {{"--gif", gif}, gif, Stage::DuringTheSong},   {{"--gif", gif}, gif, Stage::AfterTheSong},
        {videoArgs, video, Stage::DuringTheSong},      {videoArgs, video, Stage::AfterTheSong},
        {lengthened, video, Stage::LengtheningVideo},
    };
    for (const Case& c : cases)
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(c.output[0] + " " + stageName(c.stage) + ", signal " +
                         std::to_string(signal));
            std::filesystem::remove_all(pngs);
            std::fflush(nullptr);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                SignallingStream stream;
                stream.stage = c.stage;
                stream.signal = signal;
                stream.watchedFile = c.file + ".partial-";
                PlayStreams streams;
                streams.out = std::tmpfile();
                streams.err =
                    fopencookie(&stream, "w", {nullptr, SignallingStream::write, nullptr, nullptr});
                std::setvbuf(streams.err, nullptr, _IONBF, 0);
                streams.errIsTerminal = true;
                std::vector<std::string> args = {"--plugin", LUMIPANE_BUNDLE_PATH};
                args.insert(args.end(), c.output.begin(), c.output.end());
                args.push_back(song);
                const int status = runPlayCommand(args, "/nonexistent/bin/lumipane-play", streams);
                _exit(stream.sent ? status : 99);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 128 + signal)
                << "99: the stage was never reached";
            // Whole PNGs may stay; nothing half written, no GIF or video.
            std::vector<std::string> left = filesIn(dir_);
            if (std::filesystem::exists(pngs))
                for (const std::string& name : filesIn(pngs))
                    left.push_back("pngs/" + name);
            for (const std::string& name : left) {
                EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
                EXPECT_TRUE(name.rfind("pngs", 0) == 0 || name == "long.mid" || name == "hour.wav")
                    << name;
                if (name.rfind("movie", 0) == 0)
                    std::filesystem::remove(dir_ / name);
            }
        }
}

} // namespace
} // namespace lumipane::play
