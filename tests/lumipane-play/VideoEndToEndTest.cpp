// lumipane-play --video through the bundle of this build, the files read back with
// libavformat and libavcodec: what the containers hold, the pictures against the
// editor's PNG at the same song time, the recording's place in time, and failures
// that leave no file: a recording that names other files or jumps in time, or one
// cut short.

#include "PlayFixture.h"
#include "RecordingFiles.h"
#include "SmfImage.h"
#include "VideoDecoding.h"
#include "WatchedPort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumipane::play {
namespace {

// A mono 16-bit WAV: a 1 kHz tone of `seconds`.
Bytes toneWav(double seconds, int rate = 44100) {
    const auto samples = uint32_t(std::lround(seconds * rate));
    Bytes wav;
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.push_back(uint8_t(value >> (8 * i)));
    };
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    put(36 + samples * 2, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(uint32_t(rate), 4);
    put(uint32_t(rate) * 2, 4);
    put(2, 2);
    put(16, 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put(samples * 2, 4);
    for (uint32_t i = 0; i < samples; ++i)
        put(uint32_t(uint16_t(int16_t(12000 * std::sin(2 * M_PI * 1000 * i / rate)))), 2);
    return wav;
}

// Where the tone is heard: the first and last sample louder than a tenth, in seconds.
std::pair<double, double> heard(const DecodedVideo& video) {
    double first = -1, last = -1;
    for (size_t i = 0; i < video.audio.size(); ++i)
        if (std::fabs(video.audio[i]) > 0.1f) {
            if (first < 0)
                first = double(i) / video.audioRate;
            last = double(i) / video.audioRate;
        }
    return {first, last};
}

// Every dot of the "Dot Matrix" layout classified at its centre: lit dots are much
// darker than the brightest centre (an unlit dot in every pattern used here).
std::vector<bool> litDots(const Picture& picture, int scale) {
    if (picture.width != 480 * scale || picture.height != 288 * scale)
        return {};
    auto centre = [&](int row, int column) {
        const uint32_t rgb =
            picture.at((16 + column * 28 + 14) * scale, (32 + row * 15 + 7) * scale);
        return 0.299 * (rgb >> 16 & 0xFF) + 0.587 * (rgb >> 8 & 0xFF) + 0.114 * (rgb & 0xFF);
    };
    double unlit = 0;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            unlit = std::max(unlit, centre(row, column));
    std::vector<bool> lit;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            lit.push_back(centre(row, column) < 0.7 * unlit);
    return lit;
}

std::vector<bool> litRows(const Rows& rows) {
    std::vector<bool> lit;
    for (const std::string& row : rows)
        for (char c : row)
            lit.push_back(c == '#');
    return lit;
}

std::string drainFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class PlayVideo : public PlayEndToEnd {
  protected:
    // A band that moves every 50 ms for three seconds: most dots change every frame.
    std::string busySong() {
        std::vector<std::pair<int, Bytes>> pages;
        for (int step = 0; step < 60; ++step)
            pages.push_back({step * 50, rolandPage(band(step))});
        return write("busy.mid", timedSong(pages));
    }
    // The heart at 2.00 s, the checker at 3.00 s.
    std::string pagesSong() {
        return write("pages.mid",
                     timedSong({{2000, rolandPage(kHeart)}, {3000, rolandPage(kChecker)}}));
    }
    // The editor's own PNG of the song at `seconds`.
    Picture editorPng(const std::string& song, double seconds) {
        const auto out = dir_ / std::to_string(std::lround(seconds * 1000));
        std::filesystem::create_directories(out);
        const Played played =
            play({"--png", out.string(), "--force", "--at", std::to_string(seconds), song});
        EXPECT_EQ(played.status, 0) << played.err;
        const auto names = filesIn(out);
        EXPECT_EQ(names.size(), 1u);
        return readPng((out / names.at(0)).string());
    }
};

TEST_F(PlayVideo, ContainersHoldTheCodecsAskedForAtEveryScale) {
    const std::string song = pagesSong();
    const std::string wav = write("take.wav", toneWav(1.0));
    struct Case {
        const char* name;
        int scale;
        const char* container;
        const char* videoCodec;
        const char* audioCodec;
    };
    const Case cases[] = {
        {"a.mp4", 1, "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac"},
        {"b.webm", 2, "matroska,webm", "vp9", "opus"},
        {"c.MKV", 2, "matroska,webm", "h264", "opus"},
    };
    for (const Case& c : cases) {
        const std::string out = (dir_ / c.name).string();
        const Played played = play({"--video", out, "--scale", std::to_string(c.scale), "--to",
                                    "2.5", "--audio", wav, song});
        ASSERT_EQ(played.status, 0) << c.name << ": " << played.err;
        EXPECT_EQ(played.err, "") << c.name;
        const DecodedVideo video = decodeVideo(out);
        ASSERT_TRUE(video.ok) << c.name;
        EXPECT_EQ(video.container, c.container) << c.name;
        EXPECT_EQ(video.videoCodec, c.videoCodec) << c.name;
        EXPECT_EQ(video.audioCodec, c.audioCodec) << c.name;
        EXPECT_EQ(video.width, 480 * c.scale) << c.name;
        EXPECT_EQ(video.height, 288 * c.scale) << c.name;
        EXPECT_EQ(video.width % 2 + video.height % 2, 0) << c.name;
        EXPECT_DOUBLE_EQ(video.framesPerSecond, 30) << c.name;
        // 2.5 s of song: frames 0..74, no more and none missing.
        EXPECT_EQ(video.frames, 75) << c.name;
        EXPECT_NEAR(video.videoSeconds, 2.5, 1.0 / 30) << c.name;
    }
}

TEST_F(PlayVideo, AnMp4HasItsIndexAtTheFront) {
    const std::string out = (dir_ / "front.mp4").string();
    ASSERT_EQ(play({"--video", out, "--to", "0.5", pagesSong()}).status, 0);
    std::ifstream file(out, std::ios::binary);
    char head[64] = {};
    file.read(head, sizeof head);
    const std::string bytes(head, sizeof head);
    // ftyp first, then the index (moov) before the pictures (mdat).
    EXPECT_EQ(bytes.substr(4, 4), "ftyp");
    EXPECT_NE(bytes.find("moov"), std::string::npos);
}

TEST_F(PlayVideo, TheVideoLastsAsLongAsTheGifOfTheSongOrItsLongerRecording) {
    // No --to: the display comes to rest after the last page, as for --gif.
    const std::string song = write("page.txt", hexLine(rolandPage(kHeart)));
    const std::string gifPath = (dir_ / "song.gif").string();
    ASSERT_EQ(play({"--gif", gifPath, song}).status, 0);
    GifFile gif;
    ASSERT_TRUE(decodeGif(gifPath, gif));
    double gifSeconds = 0;
    for (const GifImage& image : gif.images)
        gifSeconds += image.delayCs / 100.0;

    const std::string alone = (dir_ / "alone.mp4").string();
    ASSERT_EQ(play({"--video", alone, "--fps", "25", song}).status, 0);
    const DecodedVideo silent = decodeVideo(alone);
    ASSERT_TRUE(silent.ok);
    EXPECT_DOUBLE_EQ(silent.framesPerSecond, 25);
    EXPECT_EQ(silent.audioCodec, "");
    EXPECT_NEAR(silent.videoSeconds, gifSeconds, 1.0 / 25 + 0.034);
    EXPECT_NEAR(double(silent.frames), silent.videoSeconds * 25, 0.5);

    // A recording longer than the pictures: the last picture held to its end.
    const int64_t lastFrame = silent.frames - 1;
    const Picture last = decodeVideo(alone, {lastFrame}).pictures[lastFrame];
    const double longer = silent.videoSeconds + 1.5;
    const std::string wav = write("long.wav", toneWav(longer));
    const std::string held = (dir_ / "held.mp4").string();
    ASSERT_EQ(play({"--video", held, "--fps", "25", "--audio", wav, song}).status, 0);
    const int64_t heldFrame = int64_t(longer * 25) - 1;
    const DecodedVideo video = decodeVideo(held, {lastFrame, heldFrame});
    ASSERT_TRUE(video.ok);
    EXPECT_NEAR(video.videoSeconds, longer, 1.0 / 25);
    EXPECT_NEAR(video.audioSeconds(), longer, 1.0 / 25);
    ASSERT_EQ(video.pictures.size(), 2u);
    ASSERT_EQ(last.width, 480);
    EXPECT_EQ(litDots(video.pictures.at(lastFrame), 1), litDots(last, 1));
    EXPECT_EQ(litDots(video.pictures.at(heldFrame), 1), litDots(last, 1));
}

TEST_F(PlayVideo, FramesShowTheDotsTheEditorShowsAtTheSameSongTime) {
    const std::string song = pagesSong();
    // Frame k of a video from --from F shows song time F + k / 30; the heart arrives
    // at 2.00 s exactly, so the frame at 2.00 s is the first to show it.
    struct Case {
        const char* from;
        int64_t frame;
        double songSeconds;
    };
    const Case cases[] = {
        {"0", 59, 1.9667}, {"0", 60, 2.0},      {"0", 75, 2.5},   {"0", 96, 3.2},
        {"1.5", 15, 2.0},  {"1.5", 14, 1.9667}, {"1.5", 45, 3.0},
    };
    for (const char* from : {"0", "1.5"}) {
        for (int scale : {1, 2}) {
            std::string name = std::string(from);
            name.append("-").append(std::to_string(scale)).append(".mp4");
            const std::string out = (dir_ / name).string();
            std::vector<int64_t> frames;
            for (const Case& c : cases)
                if (std::string(c.from) == from)
                    frames.push_back(c.frame);
            const Played played = play({"--video", out, "--from", from, "--to", "3.5", "--scale",
                                        std::to_string(scale), song});
            ASSERT_EQ(played.status, 0) << played.err;
            const DecodedVideo video = decodeVideo(out, frames);
            for (const Case& c : cases) {
                if (std::string(c.from) != from)
                    continue;
                ASSERT_EQ(video.pictures.count(c.frame), 1u) << "frame " << c.frame;
                const std::vector<bool> expected = litDots(editorPng(song, c.songSeconds), 1);
                EXPECT_EQ(litDots(video.pictures.at(c.frame), scale), expected)
                    << "--from " << from << " frame " << c.frame << " scale " << scale;
            }
        }
    }
    // The classification tells the pages apart.
    EXPECT_EQ(litDots(editorPng(song, 2.0), 1), litRows(kHeart));
    EXPECT_NE(litDots(editorPng(song, 1.9667), 1), litRows(kHeart));
}

TEST_F(PlayVideo, TheSameSongAndRecordingGiveTheSameBytes) {
    // The pictures and the sound are made on threads of their own: however those
    // run, the packets and their order must not change.
    const std::string song = busySong();
    const std::string wav = write("take.wav", toneWav(3.0));
    std::string first;
    for (const char* name : {"once.mp4", "twice.mp4", "again.mp4"}) {
        const std::string out = (dir_ / name).string();
        const Played played = play({"--video", out, "--scale", "2", "--audio", wav, song});
        ASSERT_EQ(played.status, 0) << name << ": " << played.err;
        const std::string bytes = drainFile(out);
        ASSERT_GT(bytes.size(), 10000u) << name;
        if (first.empty())
            first = bytes;
        else
            EXPECT_TRUE(bytes == first) << name << " differs from the first video";
    }
}

TEST_F(PlayVideo, TheRecordingStartsAtTheOffsetAsked) {
    const std::string song = pagesSong();
    const std::string wav = write("tone.wav", toneWav(1.0));
    struct Case {
        const char* name;
        const char* offset;
        const char* from;
        double soundFrom; // video time the tone is heard from and to
        double soundTo;
    };
    const Case cases[] = {
        {"late.mp4", "0.5", "0", 0.5, 1.5},
        {"early.webm", "-0.25", "0", 0.0, 0.75},
        {"cut.mkv", "1", "1.5", 0.0, 0.5},
        {"plain.mp4", "0", "0", 0.0, 1.0},
    };
    for (const Case& c : cases) {
        const std::string out = (dir_ / c.name).string();
        const Played played = play({"--video", out, "--to", "3", "--from", c.from, "--audio", wav,
                                    "--audio-offset", c.offset, song});
        ASSERT_EQ(played.status, 0) << c.name << ": " << played.err;
        const DecodedVideo video = decodeVideo(out);
        ASSERT_FALSE(video.audio.empty()) << c.name;
        const auto [first, last] = heard(video);
        EXPECT_NEAR(first, c.soundFrom, 0.01) << c.name;
        EXPECT_NEAR(last, c.soundTo, 0.01) << c.name;
        // The pictures (to 3 s) outlast the tone: the sound stream ends with it.
        EXPECT_NEAR(video.videoSeconds, 3.0 - std::atof(c.from), 1.0 / 30) << c.name;
        EXPECT_NEAR(video.audioSeconds(), c.soundTo, 0.03) << c.name;
    }
}

TEST_F(PlayVideo, ARecordingThatFitsIsCopiedAsItIs) {
    // A WebM's Opus into another WebM, starting with it: the same packets.
    const std::string song = pagesSong();
    const std::string first = (dir_ / "first.webm").string();
    ASSERT_EQ(
        play({"--video", first, "--to", "1", "--audio", write("t.wav", toneWav(0.8)), song}).status,
        0);
    const std::string second = (dir_ / "second.webm").string();
    ASSERT_EQ(play({"--video", second, "--to", "1", "--audio", first, song}).status, 0);
    const DecodedVideo a = decodeVideo(first);
    const DecodedVideo b = decodeVideo(second);
    ASSERT_EQ(b.audioCodec, "opus");
    ASSERT_EQ(a.audio.size(), b.audio.size());
    EXPECT_TRUE(std::equal(a.audio.begin(), a.audio.end(), b.audio.begin()))
        << "decoded alike only when the packets were copied";
}

TEST_F(PlayVideo, BadInputFailsInOneLineAndLeavesNoFile) {
    const std::string song = pagesSong();
    const std::string picturesOnly = (dir_ / "pictures.mkv").string();
    ASSERT_EQ(play({"--video", picturesOnly, "--to", "0.2", song}).status, 0);
    const std::string garbage = write("noise.wav", std::string(5000, 'x'));
    const std::string missing = (dir_ / "missing.flac").string();
    const std::string existing = write("there.mp4", "keep me");
    struct Case {
        std::vector<std::string> args;
        std::string subject; // the file the line names
        std::string reason;  // part of the line
    };
    const std::string out = (dir_ / "out.mp4").string();
    const Case cases[] = {
        {{"--video", out, "--audio", garbage, song}, garbage, "cannot be read as sound"},
        {{"--video", out, "--audio", missing, song}, missing, "No such file"},
        {{"--video", out, "--audio", picturesOnly, song}, picturesOnly, "has no sound"},
        {{"--video", existing, song}, existing, "--force"},
    };
    const auto before = filesIn(dir_);
    for (const Case& c : cases) {
        const Played played = play(c.args);
        EXPECT_EQ(played.status, 1) << c.reason;
        EXPECT_EQ(played.err.rfind("lumipane-play: " + c.subject + ": ", 0), 0u) << played.err;
        EXPECT_NE(played.err.find(c.reason), std::string::npos) << played.err;
        EXPECT_EQ(std::count(played.err.begin(), played.err.end(), '\n'), 1) << played.err;
        EXPECT_EQ(filesIn(dir_), before) << c.reason;
    }
    EXPECT_EQ(drainFile(existing), "keep me");
}

TEST_F(PlayVideo, AVideoThatRunsOutOfRoomFailsAndLeavesNoFile) {
    // A file size limit in a child process stands in for a full disk; it is met in
    // the middle of the pictures, or, for the MP4, when its index is moved to the front.
    const std::string song = busySong();
    const std::string wav = write("tone.wav", toneWav(2.0));
    for (const char* name : {"full.mp4", "full.webm"}) {
        const std::string out = (dir_ / name).string();
        const auto before = filesIn(dir_);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{60000, 60000};
            setrlimit(RLIMIT_FSIZE, &limit);
            const Played played =
                play({"--video", out, "--scale", "2", "--audio", wav, "--to", "3.5", song});
            const bool oneLine = played.err.rfind("lumipane-play: " + out + ": ", 0) == 0 &&
                                 std::count(played.err.begin(), played.err.end(), '\n') == 1;
            _exit(played.status == 1 && oneLine ? 0 : 10 + played.status);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << name << ": 10 + the exit status, or 0 for one line";
        EXPECT_EQ(filesIn(dir_), before) << name;
    }
}

TEST_F(PlayVideo, OptionsOfTheVideoAreChecked) {
    const std::string song = pagesSong();
    const char* const lines[][2] = {
        {"--fps", "0"},
        {"--fps", "121"},
        {"--fps", "2.5"},
        {"--audio-offset", "soon"},
    };
    for (const auto& line : lines) {
        const Played played =
            play({"--video", (dir_ / "v.mp4").string(), line[0], line[1], "--audio", song, song});
        EXPECT_EQ(played.status, 2) << line[0] << " " << line[1];
    }
    const std::vector<std::vector<std::string>> misplaced = {
        {"--gif", "a.gif", "--fps", "25", song},           {"--png", "d", "--audio", song, song},
        {"--video", "a.mp4", "--audio-offset", "1", song}, {"--video", "a.mp4", "--at", "1", song},
        {"--video", "a.mp4", "--gif", "a.gif", song},
    };
    for (const auto& args : misplaced) {
        const Played played = play(args);
        EXPECT_EQ(played.status, 2) << args[0] << " " << args[2];
        EXPECT_EQ(std::count(played.err.begin(), played.err.end(), '\n'), 1) << played.err;
    }
}

// The current folder, for names that hold no folder, until the end of a scope.
class InFolder {
  public:
    explicit InFolder(const std::filesystem::path& folder)
        : before(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(before); }

  private:
    std::filesystem::path before;
};

// Only the file named is the recording: not an address its name reads as, nor the
// files a playlist or a list of files names (here the tone; what was named is silent).
TEST_F(PlayVideo, TheRecordingIsTheFileNamedNeverWhatItNames) {
    const std::string song = pagesSong();
    const std::string tone = write("tone.wav", toneWav(1.0));
    const Bytes silence = toneWav(0, 44100);
    lumipane::test::WatchedPort server;
    const std::string http = "http:127.0.0.1:" + std::to_string(server.port());
    const std::vector<std::string> addresses = {"concat:tone.wav", http, "pipe:0"};
    for (const std::string& name : addresses)
        write(name, silence);
    write("hls.wav",
          "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + tone + "\n#EXT-X-ENDLIST\n");
    write("list.wav", "ffconcat version 1.0\nfile 'tone.wav'\n");

    const InFolder here(dir_);
    for (const std::string& name : addresses) {
        SCOPED_TRACE(name);
        const std::string out = (dir_ / "named.mkv").string();
        const Played played = play({"--video", out, "--to", "1", "--audio", name, song});
        ASSERT_EQ(played.status, 0) << played.err;
        const DecodedVideo video = decodeVideo(out);
        ASSERT_TRUE(video.ok);
        EXPECT_EQ(heard(video).first, -1) << "the tone is heard";
        std::filesystem::remove(out);
    }
    EXPECT_EQ(server.connections(), 0);
    const auto before = filesIn(dir_);
    for (const char* list : {"hls.wav", "list.wav"}) {
        const Played played =
            play({"--video", (dir_ / "listed.mp4").string(), "--audio", list, song});
        EXPECT_EQ(played.status, 1) << list;
        EXPECT_EQ(
            played.err.rfind(std::string("lumipane-play: ") + list + ": not a recording (", 0), 0u)
            << played.err;
        EXPECT_NE(played.err.find("WAV, FLAC, MP3, Ogg, MP4/M4A/MOV, Matroska/WebM or AAC"),
                  std::string::npos)
            << played.err;
        EXPECT_EQ(std::count(played.err.begin(), played.err.end(), '\n'), 1) << played.err;
        EXPECT_EQ(filesIn(dir_), before) << list;
    }
}

// A recording in each container it comes in plays whole, decoded into an MP4 and,
// where its codec fits, copied into a WebM or Matroska video.
TEST_F(PlayVideo, ARecordingInEachContainerPlaysWhole) {
    const std::string song = write("page.txt", hexLine(rolandPage(kHeart)));
    struct Case {
        const char* name;
        const char* encoder;
        const char* muxer;
        const char* video;
    };
    const Case cases[] = {
        {"tone.ogg", "libopus", "ogg", "ogg.webm"},     {"tone.oga", "libvorbis", "ogg", "oga.mp4"},
        {"tone.mp3", "libmp3lame", "mp3", "mp3.mkv"},   {"tone.aac", "aac", "adts", "aac.mp4"},
        {"tone.m4a", "aac", "ipod", "m4a.mp4"},         {"tone.flac", "flac", "flac", "flac.mkv"},
        {"tone.mka", "libopus", "matroska", "mka.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string recording = (dir_ / c.name).string();
        ASSERT_TRUE(writeRecording(recording, c.encoder, c.muxer, 2.0));
        const std::string out = (dir_ / c.video).string();
        const Played played = play({"--video", out, "--audio", recording, song});
        ASSERT_EQ(played.status, 0) << played.err;
        const DecodedVideo video = decodeVideo(out);
        ASSERT_TRUE(video.ok);
        EXPECT_NEAR(heard(video).second, 2.0, 0.1);
    }
}

// A few kilobytes whose last packet is stamped late must not make a video of that
// length: the jump is damage, copied (WebM, Matroska) or decoded (MP4) alike.
TEST_F(PlayVideo, ARecordingWhoseTimeJumpsIsRefusedAsDamaged) {
    const std::string song = pagesSong();
    struct Case {
        const char* video;
        int64_t lateMillis;
    };
    for (const Case& c :
         {Case{"late.webm", 20000}, Case{"late.mkv", 36000000}, Case{"late.mp4", 36000000}}) {
        SCOPED_TRACE(c.video);
        const std::string recording =
            (dir_ / ("late-" + std::to_string(c.lateMillis) + ".mka")).string();
        ASSERT_TRUE(writeRecording(recording, "libopus", "matroska", 0.5, c.lateMillis));
        const auto before = filesIn(dir_);
        const Played played =
            play({"--video", (dir_ / c.video).string(), "--audio", recording, song});
        EXPECT_EQ(played.status, 1);
        EXPECT_EQ(played.err.rfind(
                      "lumipane-play: " + recording + ": damaged: its time stamps jump from 0.", 0),
                  0u)
            << played.err;
        EXPECT_EQ(std::count(played.err.begin(), played.err.end(), '\n'), 1) << played.err;
        EXPECT_EQ(filesIn(dir_), before);
    }
    // The same recording in time: its sound, and the song's length.
    const std::string recording = (dir_ / "in-time.mka").string();
    ASSERT_TRUE(writeRecording(recording, "libopus", "matroska", 0.5));
    for (const char* name : {"in-time.webm", "in-time.mp4"}) {
        SCOPED_TRACE(name);
        const std::string out = (dir_ / name).string();
        const Played played = play({"--video", out, "--audio", recording, song});
        ASSERT_EQ(played.status, 0) << played.err;
        const DecodedVideo video = decodeVideo(out);
        ASSERT_TRUE(video.ok);
        EXPECT_LT(video.videoSeconds, 10);
        EXPECT_NEAR(heard(video).second, 0.5, 0.05);
    }
}

// A recording cut short ends before the length its file declares: refused, not a
// video whose sound stops early.
// A recording cut short ends before the length its file declares: refused, not a
// video whose sound stops early. A WAV's header says it; a FLAC's stream info too.
TEST_F(PlayVideo, ACutShortRecordingIsRefused) {
    const std::string song = pagesSong();
    Bytes wav = toneWav(60, 8000);
    wav.resize(44 + 6 * 8000 * 2);
    const std::string cutWav = write("cut.wav", wav);
    const std::string flac = (dir_ / "whole.flac").string();
    ASSERT_TRUE(writeRecording(flac, "flac", "flac", 10));
    std::ifstream whole(flac, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>()};
    bytes.resize(bytes.size() * 4 / 10);
    const std::string cutFlac = write("cut.flac", bytes);
    struct Case {
        std::string recording;
        const char* video;
        std::string reason;
    };
    const Case cases[] = {
        {cutWav, "cut.mp4", "cut short: its sound ends at 6.00 s of 60.00 s"},
        {cutWav, "cut.webm", "cut short: its sound ends at 6.00 s of 60.00 s"},
        {cutFlac, "cut.mkv", "cut short: its sound ends at "},
    };
    const auto before = filesIn(dir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recording + " into " + c.video);
        const Played played =
            play({"--video", (dir_ / c.video).string(), "--audio", c.recording, song});
        EXPECT_EQ(played.status, 1);
        EXPECT_EQ(played.err.rfind("lumipane-play: " + c.recording + ": " + c.reason, 0), 0u)
            << played.err;
        EXPECT_EQ(std::count(played.err.begin(), played.err.end(), '\n'), 1) << played.err;
        EXPECT_EQ(filesIn(dir_), before);
    }
    // The whole FLAC plays: its length is what it declares.
    const std::string out = (dir_ / "whole.mkv").string();
    const Played played = play({"--video", out, "--audio", flac, song});
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_NEAR(decodeVideo(out).audioSeconds(), 10, 0.1); // whole blocks of 4608 samples
}

} // namespace
} // namespace lumipane::play
