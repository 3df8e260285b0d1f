// The README's "Turn a music video into a display animation", its command run as it
// stands on a short video made here: the MIDI file it writes must hold a page every
// 80 ms, the cable's pace, for the video's whole length, and lumipane-play must read it.

#include <gtest/gtest.h>

#include <sstream>

#include "MediaFiles.h"
#include "RunProgram.h"

namespace lumipane::tools::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = LUMIPANE_SOURCE_DIR;

// The shell blocks of one README section, in order.
std::vector<std::string> shellBlocks(const std::string& readme, const std::string& heading) {
    std::vector<std::string> blocks;
    const std::size_t start = readme.find("\n" + heading + "\n");
    if (start == std::string::npos)
        return blocks;
    const std::size_t end = readme.find("\n## ", start + 1);
    std::istringstream lines(readme.substr(start, end == std::string::npos ? end : end - start));
    std::string line, block;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (!inside && line == "```sh") {
            inside = true;
            block.clear();
        } else if (inside && line == "```") {
            blocks.push_back(block);
            inside = false;
        } else if (inside) {
            block += line + "\n";
        }
    }
    return blocks;
}

TEST(ReadmeVideo, TheCommandMakesAMidiFileAtTheCablesPace) {
    const std::vector<std::string> blocks = shellBlocks(
        readText(kSource / "README.md"), "## Turn a music video into a display animation");
    ASSERT_EQ(blocks.size(), 1u) << "the section's one command";

    ScratchFolder scratch;
    // 4 s at 25 frames a second: a dark square crossing a light ground.
    std::vector<dotframes::test::VideoFrame> frames;
    for (int i = 0; i < 100; ++i) {
        dotframes::test::RgbaPicture picture(96, 64);
        picture.fillRect(i % 80, 16, i % 80 + 16, 48, dotframes::test::kBlack);
        frames.push_back({picture, i * 40});
    }
    ASSERT_TRUE(dotframes::test::writeVideo(scratch.path / "video.mp4", "mp4", "libx264", frames));

    const std::string bin = fs::path(DOTFRAMES_BINARY).parent_path().string();
    const RunResult made =
        runIn(scratch.path, "/bin/sh", {"-c", "PATH='" + bin + "':\"$PATH\"\n" + blocks[0]});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    // 4 s at 12.5 pages a second; the cable keeps up, so no warning.
    EXPECT_NE(made.out.find("50 pages over 4.00 s (12.5 a second)"), std::string::npos) << made.out;
    EXPECT_EQ(made.err, "");
    ASSERT_TRUE(fs::exists(scratch.path / "video.mid"));

    // lumipane-play reads it and draws the pages (text frames, off a terminal).
    const RunResult played =
        runIn(scratch.path, LUMIPANE_PLAY_BINARY, {"--at", "1,2", "video.mid"});
    EXPECT_EQ(played.exitStatus, 0) << played.err;
    EXPECT_FALSE(played.out.empty());
}

} // namespace
} // namespace lumipane::tools::test
