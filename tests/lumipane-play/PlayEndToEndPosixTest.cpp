// lumipane-play's failures to write, made with what only POSIX systems offer: a
// full device and a file size limit in a child process.

#include "PlayFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumipane::play {
namespace {

TEST_F(PlayEndToEnd, OutputThatCannotBeWrittenIsAnError) {
    const std::string song = write("ok.txt", hexLine(rolandText("Hi")));
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"frames", {"--plugin", LUMIPANE_BUNDLE_PATH, song}},
        {"usage", {"--help"}},
    };
    for (const Case& c : cases) {
        PlayStreams streams;
        streams.out = std::fopen("/dev/full", "w");
        ASSERT_NE(streams.out, nullptr);
        streams.err = std::tmpfile();
        const int status = runPlayCommand(c.args, "/nonexistent/bin/lumipane-play", streams);
        std::fclose(streams.out);
        EXPECT_EQ(status, 1) << c.what;
        EXPECT_EQ(drain(streams.err),
                  "lumipane-play: standard output: " + std::string(std::strerror(ENOSPC)) + "\n")
            << c.what;
    }
}

TEST_F(PlayEndToEnd, AGifThatRunsOutOfRoomFailsAndLeavesNoFile) {
    // The frames are compressed and written on a thread of their own; a write that
    // fails there still ends the run with an error. A file size limit set in a child
    // process stands in for a full disk.
    std::string lines;
    for (int step = 0; step < 12; ++step)
        lines += hexLine(rolandPage(band(step)));
    const std::string song = write("pages.txt", lines);
    const std::string gif = (dir_ / "movie.gif").string();
    const auto before = filesIn(dir_);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{60000, 60000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const Played played = play({"--gif", gif, "--scale", "2", song});
        const bool named = played.err.rfind("lumipane-play: " + gif + ": ", 0) == 0;
        _exit(played.status == 1 && named ? 0 : 10 + played.status);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + the exit status, or 0 for 1 with the GIF named";
    EXPECT_EQ(filesIn(dir_), before);
}
} // namespace
} // namespace lumipane::play
