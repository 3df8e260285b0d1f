// lumipane-play.exe has no video yet: --video answers so in one line, before the
// song or the plug-in are looked at, and writes nothing.

#include "PlayFixture.h"

#include <gtest/gtest.h>

namespace lumipane::play {
namespace {

TEST_F(PlayEndToEnd, VideoIsRefusedInOneLineOnWindows) {
    const std::string out = (dir_ / "song.mp4").string();
    const Played played = play({"--video", out, (dir_ / "no-song.mid").string()});
    EXPECT_EQ(played.status, 1);
    EXPECT_EQ(played.err,
              "lumipane-play: " + out +
                  ": videos are made on Linux only for now (use --gif or --png here)\n");
    EXPECT_TRUE(filesIn(dir_).empty());
}

} // namespace
} // namespace lumipane::play
