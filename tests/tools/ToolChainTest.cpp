// What one tool writes, the next one reads: the frames lumipane-play draws of a song
// go into dotframes as a folder of numbered frames.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RunProgram.h"

namespace lumipane::tools::test {
namespace {

namespace fs = std::filesystem;

// A text, then a page of stripes, a sixteenth note apart.
const std::string kSong = "F0 41 10 45 12 10 00 00 49 6E 70 75 74 20 54 65 78 74 1B F7\n"
                          "F0 41 10 45 12 10 01 00 1F 00 1F 00 1F 00 1F 00 1F 00 1F 00 1F 00 1F "
                          "00 1F 00 1F 00 1F 00 1F 00 1F 00 1F 00 1F 00 1F 00 1F 00 1F 00 1F 00 "
                          "1F 00 1F 00 1F 00 1F 00 1F 00 10 00 10 00 10 00 10 00 10 00 10 00 10 "
                          "00 10 00 07 F7\n";

// lumipane-play names its frames "frame-00001-00000.000s.png": dotframes reads them
// by the frame number, not by the milliseconds at the end.
TEST(ToolChain, DotframesReadsTheFramesLumipanePlayWrote) {
    ScratchFolder scratch;
    writeText(scratch.path / "song.txt", kSong);
    const RunResult drawn =
        runIn(scratch.path, LUMIPANE_PLAY_BINARY,
              {"--plugin", LUMIPANE_BUNDLE_PATH, "--png", "at", "--to", "2", "song.txt"});
    ASSERT_EQ(drawn.exitStatus, 0) << drawn.err;
    EXPECT_EQ(drawn.err, "");
    size_t frames = 0;
    for (const auto& entry : fs::directory_iterator(scratch.path / "at"))
        frames += entry.path().extension() == ".png";
    ASSERT_GE(frames, 3u); // the first picture, the text, the page
    const RunResult read =
        runIn(scratch.path, DOTFRAMES_BINARY, {"at", "--fps", "10", "-o", "pages.txt"});
    EXPECT_EQ(read.exitStatus, 0) << read.err;
    EXPECT_EQ(read.err, "");
    EXPECT_EQ(read.out.rfind(std::to_string(frames) + " pages over ", 0), 0u) << read.out;
    EXPECT_TRUE(fs::exists(scratch.path / "pages.txt"));
}

} // namespace
} // namespace lumipane::tools::test
