// Videos and the still formats read through FFmpeg's libraries (Linux): videos made
// here with FFmpeg's encoders, at a constant and a variable frame rate, must give the
// pages their frames show at the times their stream gives; JPEG, BMP, WebP and TIFF
// must give the page the PNG of the same picture gives; bad files fail cleanly; a
// file is read as the file named, whatever its name looks like, and from a pipe.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>

#include "Command.h"
#include "DisplayEngine.h"
#include "FrameSource.h"
#include "FrameStream.h"
#include "MediaFiles.h"
#include "PngInput.h"
#include "StillInput.h"
#include "SysexCodec.h"
#include "TestSupport.h"
#include "WatchedPort.h"

namespace dotframes::test {
namespace {

namespace fs = std::filesystem;

struct RunOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

RunOutcome runCommand(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    RunOutcome result;
    result.status = runDotframes(arguments, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// The pages of an input as the command makes them, with square dots and a fixed
// threshold, so a picture's page is plain to predict.
std::vector<PageFrame> pagesOf(const std::vector<fs::path>& inputs, double maxFps = 0,
                               TimeRange range = {}, std::string* failure = nullptr) {
    std::vector<PageFrame> pages;
    StreamOptions options;
    options.dot = kSquareDot;
    options.quantise.threshold = 127;
    options.maxFramesPerSecond = maxFps;
    std::string error;
    auto source = openFrameSource(inputs, 10, range, error);
    if (source) {
        FrameStream stream(options, [&](const PageFrame& page, std::string&) {
            pages.push_back(page);
            return true;
        });
        TimedPicture frame;
        FrameSource::Step step;
        while ((step = source->next(frame, error)) == FrameSource::Step::Frame)
            stream.addPicture(frame, error);
        if (step == FrameSource::Step::End)
            stream.finish(error);
    }
    if (failure != nullptr)
        *failure = error;
    else
        EXPECT_TRUE(error.empty()) << error;
    return pages;
}

// A 64 x 64 white picture with a black 16 x 16 square whose top left is at dot
// (column, row): 4 x 4 pixels a dot.
RgbaPicture squareAt(int column, int row) {
    RgbaPicture picture(64, 64);
    picture.fillRect(column * 4, row * 4, column * 4 + 16, row * 4 + 16, kBlack);
    return picture;
}

// Where the moving square of the constant-rate video is in frame `index`: it moves
// one dot every other frame, so two frames merged into one page agree.
int squareColumn(int index) {
    return (index / 2) % 13;
}

class VideoInput : public ScratchTest {
  protected:
    // 3 s at 25 frames a second.
    void writeMovingSquare(const fs::path& file, const char* muxer, const char* encoder) {
        std::vector<VideoFrame> frames;
        for (int i = 0; i < 75; ++i)
            frames.push_back({squareAt(squareColumn(i), 6), i * 40});
        ASSERT_TRUE(writeVideo(file, muxer, encoder, frames));
    }
};

TEST_F(VideoInput, ConstantRateFramesAtTheirTimesInEachContainer) {
    struct Case {
        const char* name;
        const char* muxer;
        const char* encoder;
    };
    for (const Case& c :
         {Case{"square.mp4", "mp4", "mpeg4"}, Case{"square.mkv", "matroska", "mpeg4"},
          Case{"square.avi", "avi", "mpeg4"}, Case{"square-h264.mp4", "mp4", "libx264"}}) {
        SCOPED_TRACE(c.name);
        writeMovingSquare(dir / c.name, c.muxer, c.encoder);
        const std::vector<PageFrame> pages = pagesOf({dir / c.name});
        ASSERT_EQ(pages.size(), 75u);
        for (int i = 0; i < 75; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pages[std::size_t(i)].startMicros, i * 40000);
            EXPECT_EQ(pageText(pages[std::size_t(i)].rows),
                      pageText(blockPage(squareColumn(i), 6, squareColumn(i) + 4, 10)));
        }
    }
}

// midicsv's view of a MIDI file: the System Exclusive events' times and bodies.
struct SysexEvent {
    int ticks = 0;
    std::vector<std::uint8_t> body;
};

std::vector<SysexEvent> sysexEvents(const fs::path& midi) {
    std::vector<SysexEvent> events;
    std::FILE* pipe = popen(("midicsv '" + midi.string() + "'").c_str(), "r");
    if (pipe == nullptr)
        return events;
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    pclose(pipe);
    for (const std::string& line : splitLines(text)) {
        std::istringstream in(line);
        int track = 0, byte = 0, length = 0;
        char comma = 0;
        SysexEvent event;
        std::string type;
        in >> track >> comma >> event.ticks >> comma >> type;
        if (type != "System_exclusive,")
            continue;
        in >> length;
        while (in >> comma >> byte)
            event.body.push_back(std::uint8_t(byte));
        events.push_back(event);
    }
    return events;
}

// The command's MIDI file at the cable's pace: at 12.5 pages a second each page
// merges two frames and comes 80 ms after the one before, its show message 40 ms
// after it; the engine draws each page message as those frames show the square.
TEST_F(VideoInput, MaxFpsPagesInTheMidiFileKeepTheCablesPace) {
    writeMovingSquare(dir / "square.mp4", "mp4", "mpeg4");
    // 125 beats a minute at 480 ticks a beat: a tick is a millisecond.
    const RunOutcome r = runCommand({path("square.mp4"), "--aspect", "square", "--threshold", "127",
                                     "--max-fps", "12.5", "--tempo", "125", "-o", path("v.mid")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("38 pages over 3.00 s"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, ""); // no warning: the cable keeps up
    const std::vector<SysexEvent> events = sysexEvents(dir / "v.mid");
    ASSERT_EQ(events.size(), 76u);
    lumipane::DisplayEngine engine;
    for (int k = 0; k < 38; ++k) {
        SCOPED_TRACE(k);
        const SysexEvent& page = events[std::size_t(2 * k)];
        EXPECT_EQ(page.ticks, k * 80);
        if (k < 37) { // the last show message is drawn into the animation's end
            EXPECT_EQ(events[std::size_t(2 * k + 1)].ticks, k * 80 + 40);
        }
        lumipane::decodeRolandSysex(engine, page.body.data(), int32_t(page.body.size()), 0);
        PageRows shown{};
        for (int row = 0; row < kDots; ++row)
            shown[std::size_t(row)] = engine.dotPages[0][row];
        const int column = squareColumn(2 * k);
        EXPECT_EQ(pageText(shown), pageText(blockPage(column, 6, column + 4, 10)));
    }
}

TEST_F(VideoInput, VariableRateFramesKeepTheirOwnTimes) {
    // Three looks, each held by frames at uneven gaps.
    const std::vector<std::int64_t> millis = {0, 100, 150, 400, 420, 1000};
    const int look[] = {0, 0, 0, 1, 1, 2};
    std::vector<VideoFrame> frames;
    for (std::size_t i = 0; i < millis.size(); ++i)
        frames.push_back({squareAt(look[i] * 4, look[i] * 3), millis[i]});
    ASSERT_TRUE(writeVideo(dir / "vfr.mkv", "matroska", "mpeg4", frames));
    const auto lookPage = [](int k) {
        return pageText(blockPage(k * 4, k * 3, k * 4 + 4, k * 3 + 4));
    };

    const std::vector<PageFrame> every = pagesOf({dir / "vfr.mkv"});
    ASSERT_EQ(every.size(), millis.size());
    for (std::size_t i = 0; i < millis.size(); ++i) {
        EXPECT_EQ(every[i].startMicros, millis[i] * 1000) << i;
        EXPECT_EQ(pageText(every[i].rows), lookPage(look[i])) << i;
    }
    // At 5 pages a second, the frames of each fifth of a second make one page there.
    const std::vector<PageFrame> merged = pagesOf({dir / "vfr.mkv"}, 5);
    ASSERT_EQ(merged.size(), 3u);
    const std::int64_t starts[] = {0, 400000, 1000000};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(merged[k].startMicros, starts[k]) << k;
        EXPECT_EQ(pageText(merged[k].rows), lookPage(int(k))) << k;
    }
}

TEST_F(VideoInput, FromAndToCutARangeTimedFromItsStart) {
    writeMovingSquare(dir / "square.mp4", "mp4", "mpeg4");
    struct Case {
        double from, to;
        int firstFrame, frames;
    };
    // 1.0 s falls between key frames (every 12th), so reading starts before it.
    for (const Case& c : {Case{1.0, 2.0, 25, 25}, Case{0, 0.5, 0, 13}, Case{2.5, -1, 62, 13},
                          Case{1.02, 1.1, 25, 3}}) {
        SCOPED_TRACE(c.from);
        TimeRange range;
        range.fromMicros = std::llround(c.from * 1e6);
        range.toMicros = c.to < 0 ? -1 : std::llround(c.to * 1e6);
        const std::vector<PageFrame> pages = pagesOf({dir / "square.mp4"}, 0, range);
        ASSERT_EQ(int(pages.size()), c.frames);
        for (int i = 0; i < c.frames; ++i) {
            const int frame = c.firstFrame + i;
            EXPECT_EQ(pages[std::size_t(i)].startMicros,
                      std::max<std::int64_t>(0, frame * 40000 - range.fromMicros))
                << i;
            EXPECT_EQ(pageText(pages[std::size_t(i)].rows),
                      pageText(blockPage(squareColumn(frame), 6, squareColumn(frame) + 4, 10)))
                << i;
        }
    }
    // The command: the cut's end is the animation's end.
    const RunOutcome r =
        runCommand({path("square.mp4"), "--from", "1", "--to", "2", "-o", path("cut.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("25 pages over 1.00 s"), std::string::npos) << r.out;
}

// The progress bar: drawn in place on a terminal for inputs over a second, wiped
// before the output's report, and never drawn off a terminal or for a short input.
TEST_F(VideoInput, ProgressBarOnlyOnATerminalForLongInputs) {
    writeMovingSquare(dir / "long.mp4", "mp4", "mpeg4");
    std::vector<VideoFrame> frames;
    for (int i = 0; i < 20; ++i)
        frames.push_back({squareAt(i % 12, 2), i * 40});
    ASSERT_TRUE(writeVideo(dir / "short.mp4", "mp4", "mpeg4", frames));
    struct Case {
        const char* input;
        bool terminal;
        bool drawn;
    };
    for (const Case& c : {Case{"long.mp4", true, true}, Case{"long.mp4", false, false},
                          Case{"short.mp4", true, false}}) {
        SCOPED_TRACE(std::string(c.input) + (c.terminal ? " on a terminal" : ""));
        std::ostringstream out, err;
        const int status =
            runDotframes({path(c.input), "--max-fps", "12.5", "--force", "-o", path("bar.mid")},
                         out, err, c.terminal);
        ASSERT_EQ(status, 0) << err.str();
        const std::string drawn = err.str();
        EXPECT_EQ(drawn.find("100%  0:03 / 0:03") != std::string::npos, c.drawn) << drawn;
        if (c.drawn) {
            // The last thing on the line is the wipe: blanks after a carriage return.
            const std::size_t wipe = drawn.rfind('\r', drawn.size() - 2);
            ASSERT_NE(wipe, std::string::npos);
            EXPECT_EQ(drawn.back(), '\r');
            EXPECT_EQ(drawn.find_first_not_of(' ', wipe + 1), drawn.size() - 1);
        } else {
            EXPECT_EQ(drawn, "");
        }
    }
}

// A picture with every grey level and a few shapes, for the lossless formats.
RgbaPicture testCard(bool withAlpha) {
    RgbaPicture picture(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const auto level = std::uint8_t((x * 7 + y * 3) % 256);
            picture.at(x, y) = {level, std::uint8_t(255 - level), std::uint8_t(x * 6), 255};
        }
    picture.fillRect(4, 4, 14, 20, kBlack);
    if (withAlpha) {
        picture.fillRect(20, 2, 36, 12, kClear);
        picture.fillRect(24, 14, 38, 28, {30, 60, 90, 128});
    }
    return picture;
}

TEST_F(VideoInput, LosslessStillsReadAsThePngOfTheSamePicture) {
    struct Case {
        const char* name;
        const char* encoder;
        AVPixelFormat format;
        bool alpha;
    };
    for (const Case& c : {Case{"card.bmp", "bmp", AV_PIX_FMT_BGR24, false},
                          Case{"card.tiff", "tiff", AV_PIX_FMT_RGBA, true},
                          Case{"card-rgb.tiff", "tiff", AV_PIX_FMT_RGB24, false},
                          Case{"card.webp", "libwebp", AV_PIX_FMT_BGRA, true}}) {
        SCOPED_TRACE(c.name);
        const RgbaPicture card = testCard(c.alpha);
        const std::vector<std::uint8_t> bytes = encodeStill(card, c.encoder, c.format);
        ASSERT_FALSE(bytes.empty());
        writeBytes(dir / c.name, bytes);
        ASSERT_TRUE(writePng(dir / "card.png", card));

        Picture fromPng, fromStill;
        std::string error;
        ASSERT_TRUE(readPngFile(dir / "card.png", fromPng, error)) << error;
        const std::uint8_t* head = bytes.data();
        ASSERT_TRUE(
            readStillFile(dir / c.name, sniffPictureFormat(head, bytes.size()), fromStill, error))
            << error;
        EXPECT_EQ(fromStill.width, 40);
        EXPECT_EQ(fromStill.height, 30);
        EXPECT_TRUE(fromStill.lumaAlpha == fromPng.lumaAlpha);
        // And through the command, with dithering that shows any difference.
        const RunOutcome png = runCommand({path("card.png"), "--dither", "floyd", "--preview"});
        const RunOutcome still = runCommand({path(c.name), "--dither", "floyd", "--preview"});
        ASSERT_EQ(still.status, 0) << still.err;
        EXPECT_EQ(still.out, png.out);
    }
}

// A picture whose dots are all black or all white: a JPEG's small errors stay well
// within the threshold's reach.
RgbaPicture blockyPicture(int width, int height) {
    RgbaPicture picture(width, height);
    picture.fillRect(0, 0, width / 4, height / 4, kBlack);         // a corner
    picture.fillRect(width / 2, 0, width / 2 + 4, height, kBlack); // a bar
    picture.fillRect(0, height - 8, width / 3, height, kBlack);    // a foot
    return picture;
}

RgbaPicture turnedClockwise(const RgbaPicture& picture) {
    RgbaPicture turned(picture.height, picture.width);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            turned.at(picture.height - 1 - y, x) =
                picture.pixels[std::size_t(y) * picture.width + x];
    return turned;
}

RgbaPicture mirrored(const RgbaPicture& picture) {
    RgbaPicture flipped(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            flipped.at(picture.width - 1 - x, y) =
                picture.pixels[std::size_t(y) * picture.width + x];
    return flipped;
}

// Each EXIF orientation, as EXIF defines it: an optional mirror, then quarter turns
// clockwise that bring the stored picture upright.
TEST_F(VideoInput, JpegIsTurnedAsItsExifOrientationSays) {
    const RgbaPicture stored = blockyPicture(64, 48);
    const std::vector<std::uint8_t> jpeg = encodeStill(stored, "mjpeg", AV_PIX_FMT_YUVJ444P, false);
    ASSERT_FALSE(jpeg.empty());
    struct Case {
        int orientation;
        bool mirror;
        int quarterTurns;
    };
    for (const Case& c : {Case{0, false, 0}, Case{1, false, 0}, Case{2, true, 0}, Case{3, false, 2},
                          Case{4, true, 2}, Case{5, true, 3}, Case{6, false, 1}, Case{7, true, 1},
                          Case{8, false, 3}}) {
        SCOPED_TRACE(c.orientation);
        RgbaPicture upright = c.mirror ? mirrored(stored) : stored;
        for (int turn = 0; turn < c.quarterTurns; ++turn)
            upright = turnedClockwise(upright);
        ASSERT_TRUE(writePng(dir / "upright.png", upright));
        writeBytes(dir / "photo.jpg",
                   c.orientation == 0 ? jpeg : withExifOrientation(jpeg, c.orientation));
        const std::vector<PageFrame> fromPng = pagesOf({dir / "upright.png"});
        const std::vector<PageFrame> fromJpeg = pagesOf({dir / "photo.jpg"});
        ASSERT_EQ(fromPng.size(), 1u);
        ASSERT_EQ(fromJpeg.size(), 1u);
        EXPECT_EQ(pageText(fromJpeg[0].rows), pageText(fromPng[0].rows));
        EXPECT_GT(litCount(fromPng[0].rows), 20);
    }
    // The picture's own grey levels stay near the PNG's: the threshold's tolerance.
    ASSERT_TRUE(writePng(dir / "stored.png", stored));
    writeBytes(dir / "photo.jpg", jpeg);
    Picture png, photo;
    std::string error;
    ASSERT_TRUE(readPngFile(dir / "stored.png", png, error));
    ASSERT_TRUE(readStillFile(dir / "photo.jpg", PictureFormat::Jpeg, photo, error)) << error;
    ASSERT_EQ(photo.lumaAlpha.size(), png.lumaAlpha.size());
    int far = 0;
    for (std::size_t i = 0; i < png.lumaAlpha.size(); i += 2)
        far += std::abs(int(photo.lumaAlpha[i]) - int(png.lumaAlpha[i])) > 65535 / 10;
    EXPECT_LT(far, 64 * 48 / 50); // a few pixels on the edges, no more
}

// A 24-bit BMP header (no pixels follow) claiming `width` x `height`.
std::vector<std::uint8_t> bmpHeader(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
    for (const std::uint32_t value : {width, height})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(std::uint8_t(value >> shift));
    bytes.insert(bytes.end(), {1, 0, 24, 0});
    bytes.resize(54 + 64, 0);
    bytes[2] = std::uint8_t(bytes.size()); // the file's size
    return bytes;
}

TEST_F(VideoInput, BadFilesFailWithOneLineAndLeaveTheOutputAlone) {
    writeMovingSquare(dir / "square.mp4", "mp4", "mpeg4");
    writeMovingSquare(dir / "square.mkv", "matroska", "mpeg4");
    const std::vector<std::uint8_t> mp4 = readBytes(dir / "square.mp4");
    const std::vector<std::uint8_t> mkv = readBytes(dir / "square.mkv");
    writeBytes(dir / "cut.mp4", {mp4.begin(), mp4.begin() + std::ptrdiff_t(mp4.size() * 6 / 10)});
    writeBytes(dir / "cut.mkv", {mkv.begin(), mkv.begin() + std::ptrdiff_t(mkv.size() * 6 / 10)});
    // Frames of noise in the middle of the stream, where the decoder meets them.
    std::vector<std::uint8_t> damaged = mkv;
    std::mt19937 random(25);
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 200; ++i)
        damaged[i] = std::uint8_t(random());
    writeBytes(dir / "damaged.mkv", damaged);
    ASSERT_TRUE(writeAudioOnly(dir / "silence.mka"));
    writeBytes(dir / "zero.bmp", bmpHeader(0, 16));
    writeBytes(dir / "huge.bmp", bmpHeader(100000, 100000));
    const std::vector<std::uint8_t> jpeg =
        encodeStill(blockyPicture(64, 48), "mjpeg", AV_PIX_FMT_YUVJ444P, false);
    writeBytes(dir / "cut.jpg", {jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2)});
    ASSERT_TRUE(writePng(dir / "good.png", squareAt(0, 0)));

    const std::string out = path("out.mid");
    struct Case {
        std::vector<std::string> arguments;
        const char* reason;
        int status = 1;
    };
    const std::vector<Case> cases = {
        {{path("cut.mp4")}, "cut.mp4: damaged or cut short"},
        {{path("cut.mkv")}, "cut.mkv: cut short: its frames end at"},
        {{path("damaged.mkv")}, "damaged.mkv: damaged video data at"},
        {{path("silence.mka")}, "silence.mka: no video stream"},
        {{path("zero.bmp")}, "zero.bmp: zero-size or too large picture"},
        {{path("huge.bmp")}, "huge.bmp: zero-size or too large picture"},
        {{path("cut.jpg")}, "cut.jpg: damaged"},
        {{path("square.mp4"), path("good.png")}, "a video must be the only input"},
        {{path("square.mp4"), "--from", "5"},
         "nothing to show from 5.000 s on (it ends at 3.000 s)"},
        {{path("square.mp4"), "--from", "2", "--to", "1"}, "--to must come after --from", 2},
        {{path("square.mp4"), "--from", "-1"}, "--from -1: expected seconds", 2},
    };
    const std::vector<std::uint8_t> earlier = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        writeBytes(out, earlier);
        const std::set<fs::path> before{fs::directory_iterator(dir), fs::directory_iterator()};
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--force", "-o", out});
        const RunOutcome r = runCommand(arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.rfind("dotframes: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(readBytes(out), earlier);
        const std::set<fs::path> after{fs::directory_iterator(dir), fs::directory_iterator()};
        EXPECT_EQ(after, before);
    }
}

// A few hundred videos damaged at random: every one converts or fails with one line.
TEST_F(VideoInput, MangledVideosNeverCrash) {
    std::vector<VideoFrame> frames;
    for (int i = 0; i < 8; ++i)
        frames.push_back({squareAt(i, i), i * 40});
    ASSERT_TRUE(writeVideo(dir / "seed.mp4", "mp4", "mpeg4", frames));
    ASSERT_TRUE(writeVideo(dir / "seed.mkv", "matroska", "mpeg4", frames));
    std::mt19937 random(2025);
    for (const char* seed : {"seed.mp4", "seed.mkv"}) {
        const std::vector<std::uint8_t> original = readBytes(dir / seed);
        for (int attempt = 0; attempt < 150; ++attempt) {
            std::vector<std::uint8_t> bytes = original;
            // The first 12 bytes stay, so the video reader, not the sniffing, meets the damage.
            const int changes = 1 + int(random() % 6);
            for (int c = 0; c < changes; ++c)
                bytes[12 + random() % (bytes.size() - 12)] = std::uint8_t(random());
            if (random() % 3 == 0)
                bytes.resize(12 + random() % (bytes.size() - 12));
            const fs::path mangled = dir / (std::string("mangled") + (seed + 4));
            writeBytes(mangled, bytes);
            const RunOutcome r = runCommand({mangled.string(), "--force", "-o", path("out.txt")});
            SCOPED_TRACE(attempt);
            ASSERT_TRUE(r.status == 0 || r.status == 1) << r.err;
            if (r.status == 1) {
                EXPECT_EQ(r.err.rfind("dotframes: ", 0), 0u) << r.err;
                EXPECT_FALSE(fs::exists(path("out.txt")));
            }
            fs::remove(path("out.txt"));
        }
    }
}

} // namespace
} // namespace dotframes::test

namespace dotframes::test {
namespace {

// The current folder, for names that hold no folder, until the end of a scope.
class InFolder {
  public:
    explicit InFolder(const fs::path& folder) : before(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(before); }

  private:
    fs::path before;
};

// Standard input read from `file` until the end of a scope.
class InputFrom {
  public:
    explicit InputFrom(const fs::path& file) : kept(dup(0)) {
        const int opened = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        dup2(opened, 0);
        close(opened);
    }
    ~InputFrom() {
        dup2(kept, 0);
        close(kept);
    }

  private:
    int kept;
};

std::vector<std::string> pageTexts(const std::vector<PageFrame>& pages) {
    std::vector<std::string> texts;
    for (const PageFrame& page : pages)
        texts.push_back(std::to_string(page.startMicros) + "\n" + pageText(page.rows));
    return texts;
}

// A fifth of a second of one colour at 25 frames a second.
std::vector<VideoFrame> plainClip(Rgba colour) {
    std::vector<VideoFrame> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back({RgbaPicture(64, 64, colour), i * 40});
    return frames;
}

// FFmpeg takes a name with a colon for an address: "concat:black.mp4" for another
// file, "http:..." for a web server, "pipe:0" for standard input. Each such name
// holds a white clip or picture; where its address leads is black.
TEST_F(VideoInput, NamesThatReadAsAddressesAreReadAsTheFilesNamed) {
    ASSERT_TRUE(writeVideo(dir / "white.mp4", "mp4", "mpeg4", plainClip(kWhite)));
    ASSERT_TRUE(writeVideo(dir / "black.mp4", "mp4", "mpeg4", plainClip(kBlack)));
    const std::vector<std::uint8_t> whiteJpeg =
        encodeStill(RgbaPicture(64, 64, kWhite), "mjpeg", AV_PIX_FMT_YUVJ444P, false);
    writeBytes(dir / "white.jpg", whiteJpeg);
    writeBytes(dir / "black.jpg",
               encodeStill(RgbaPicture(64, 64, kBlack), "mjpeg", AV_PIX_FMT_YUVJ444P, false));
    lumipane::test::WatchedPort server;
    const std::string http = "http:127.0.0.1:" + std::to_string(server.port());
    fs::create_directories(dir / http);
    const std::vector<std::string> videos = {"concat:black.mp4", http + "/clip.mp4", "pipe:0"};
    const std::vector<std::string> stills = {"concat:black.jpg", http + "/still.jpg", "pipe:0.jpg"};
    for (const std::string& name : videos)
        fs::copy_file(dir / "white.mp4", dir / name);
    for (const std::string& name : stills)
        writeBytes(dir / name, whiteJpeg);

    const InFolder here(dir);
    const InputFrom input(dir / "black.mp4");
    const auto white = pageTexts(pagesOf({"white.mp4"}));
    const auto whiteStill = pageTexts(pagesOf({"white.jpg"}));
    ASSERT_NE(white, pageTexts(pagesOf({"black.mp4"})));
    ASSERT_NE(whiteStill, pageTexts(pagesOf({"black.jpg"})));
    for (const auto& [names, expected] : {std::pair(videos, white), std::pair(stills, whiteStill)})
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            std::string failure;
            EXPECT_EQ(pageTexts(pagesOf({name}, 0, {}, &failure)), expected);
            EXPECT_EQ(failure, "");
        }
    EXPECT_EQ(server.connections(), 0);
}

// `dotframes <(cat clip.mkv)`: a video is read from the pipe as from its file; a
// picture in one is refused as such, not as a damaged picture.
TEST_F(VideoInput, AVideoIsReadFromAPipeAndAPictureInOneIsRefusedPlainly) {
    writeMovingSquare(dir / "square.mkv", "matroska", "mpeg4");
    ASSERT_TRUE(writePng(dir / "square.png", squareAt(3, 3)));
    // Each file fits in the pipe at once, so no writer waits for the reader.
    const auto inPipe = [](const fs::path& file, int ends[2]) {
        const std::vector<std::uint8_t> bytes = readBytes(file);
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        ASSERT_GE(fcntl(ends[1], F_SETPIPE_SZ, 1 << 20), int(bytes.size()));
        ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(ends[1]);
    };
    int video[2] = {-1, -1};
    inPipe(dir / "square.mkv", video);
    std::string failure;
    const auto fromPipe = pagesOf({"/dev/fd/" + std::to_string(video[0])}, 0, {}, &failure);
    close(video[0]);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(pageTexts(fromPipe), pageTexts(pagesOf({dir / "square.mkv"})));

    int picture[2] = {-1, -1};
    inPipe(dir / "square.png", picture);
    const std::string name = "/dev/fd/" + std::to_string(picture[0]);
    const RunOutcome r = runCommand({name, "-o", path("out.mid")});
    close(picture[0]);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dotframes: " + name +
                         ": a PNG picture in a pipe or device, whose start is read once: save it "
                         "to a file and give that\n");
}

} // namespace
} // namespace dotframes::test
