// The README's pictures that its own commands make, made again by those commands as
// written there and compared with the committed files: a change of the tools that
// changes a picture shows here, and the picture is made again with it.

#include <gtest/gtest.h>

#include <png.h>

#include <cstring>

#include "RunProgram.h"

namespace lumipane::tools::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = LUMIPANE_SOURCE_DIR;
const fs::path kBin = fs::path(DOTFRAMES_BINARY).parent_path();

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

Pixels readPng(const fs::path& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    Pixels pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pixels;
    image.format = PNG_FORMAT_RGBA;
    pixels.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
        pixels.rgba.clear();
        return pixels;
    }
    pixels.width = int(image.width);
    pixels.height = int(image.height);
    return pixels;
}

// README: "dotframes docs/dotframes-ball.png --fill --dither floyd -o
// ball.mid", then "lumipane-play --png lcd --at 0.05 ball.mid".
TEST(ReadmePictures, TheBallPageAsLumipaneDrawsIt) {
    ScratchFolder scratch;
    fs::create_directories(scratch.path / "docs");
    fs::copy_file(kSource / "docs" / "dotframes-ball.png",
                  scratch.path / "docs" / "dotframes-ball.png");
    const RunResult made =
        runIn(scratch.path, DOTFRAMES_BINARY,
              {"docs/dotframes-ball.png", "--fill", "--dither", "floyd", "-o", "ball.mid"});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    const RunResult drawn =
        runIn(scratch.path, LUMIPANE_PLAY_BINARY, {"--png", "lcd", "--at", "0.05", "ball.mid"});
    ASSERT_EQ(drawn.exitStatus, 0) << drawn.err;

    const Pixels committed = readPng(kSource / "docs" / "dotframes-ball-lcd.png");
    const Pixels again = readPng(scratch.path / "lcd" / "frame-00001-00000.050s.png");
    ASSERT_FALSE(committed.rgba.empty());
    ASSERT_FALSE(again.rgba.empty());
    EXPECT_EQ(again.width, committed.width);
    EXPECT_EQ(again.height, committed.height);
    EXPECT_TRUE(again.rgba == committed.rgba)
        << "docs/dotframes-ball-lcd.png is not what the README's commands make now: "
           "make it again with them";
}

// README: the demo song (as `make demo` makes it: dotreel, then the notes added by
// add-song.py) drawn with "lumipane-play --gif docs/lumipane-demo.gif
// build/release/demo/lumipane-demo.mid".
TEST(ReadmePictures, TheDemoSongGif) {
    // `make demo` adds the notes with Debian's Python and its python3-mido.
    if (std::system("/usr/bin/python3 -c 'import mido' 2>/dev/null") != 0)
        GTEST_SKIP() << "/usr/bin/python3 has no mido (python3-mido): the demo song cannot be made";
    ScratchFolder scratch;
    const fs::path demo = kSource / "tools" / "lumipane-play" / "demo";
    const RunResult reel =
        runIn(scratch.path, DOTREEL_BINARY, {(demo / "demo-pages.txt").string()});
    ASSERT_EQ(reel.exitStatus, 0) << reel.err;
    const RunResult song =
        runIn(scratch.path, "/usr/bin/python3",
              {(demo / "add-song.py").string(), "sysexDotMovie1.midi", "lumipane-demo.mid"});
    ASSERT_EQ(song.exitStatus, 0) << song.err;
    const RunResult drawn = runIn(scratch.path, LUMIPANE_PLAY_BINARY,
                                  {"--gif", "lumipane-demo.gif", "lumipane-demo.mid"});
    ASSERT_EQ(drawn.exitStatus, 0) << drawn.err;
    // Nothing to say about a picture that came out as asked.
    EXPECT_EQ(drawn.err, "");
    const std::string committed = readText(kSource / "docs" / "lumipane-demo.gif");
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(readText(scratch.path / "lumipane-demo.gif") == committed)
        << "docs/lumipane-demo.gif is not what the README's command makes now: make it again";
}

} // namespace
} // namespace lumipane::tools::test
