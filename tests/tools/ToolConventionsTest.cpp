// The conventions the three tools share, one table over all of them: --help and
// --version print and do nothing else; a usage error, an output name the program
// cannot write among them, is one line pointing to --help and exits 2 (dotreel skips
// an unknown option as it skips any argument that is not a .txt file); a file that
// cannot be used exits 1 with one line; an existing output is replaced only with
// --force (dotreel's fixed names are replaced, as its help says); a folder where a
// file is wanted is called a folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "RunProgram.h"

namespace lumipane::tools::test {
namespace {

namespace fs = std::filesystem;

const std::string kMessageLine = "F0 41 10 45 12 10 00 00 49 6E 70 75 74 20 54 65 78 74 1B F7";
const std::string kEarlier = "earlier work";

struct Tool {
    const char* name;
    std::string binary;
    std::vector<std::string> leading; // arguments every run of it starts with
};

const Tool kDotreel{"dotreel", DOTREEL_BINARY, {}};
const Tool kDotframes{"dotframes", DOTFRAMES_BINARY, {}};
const Tool kPlay{"lumipane-play", LUMIPANE_PLAY_BINARY, {"--plugin", LUMIPANE_BUNDLE_PATH}};

std::string versionLine(const char* tool) {
    return std::string(tool) + " " + LUMIPANE_PROJECT_VERSION + " (LUMIPANE)\n";
}

std::string usageLine(const char* tool, const std::string& message) {
    return std::string(tool) + ": " + message + " (" + tool + " --help shows how to use it)\n";
}

// Every file of the folder with its contents; folders as "/".
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        files[name] = entry.is_directory() ? "/" : readText(entry.path());
    }
    return files;
}

TEST(ToolConventions, AllThreeToolsFollowThem) {
    struct Case {
        const char* what;
        const Tool* tool;
        std::vector<std::string> arguments;
        int status;
        std::string out; // the whole of it, or its start when outIsStart
        bool outIsStart;
        std::string err;
        std::set<std::string> changed; // files made or changed in the folder
    };
    const auto exists = [](const char* tool, const char* file) {
        return std::string(tool) + ": " + file + ": exists already (give --force to replace it)\n";
    };
    const auto folder = [](const char* tool, const char* file) {
        return std::string(tool) + ": " + file + ": is a folder, not a file\n";
    };
    const std::vector<Case> cases = {
        // --help and --version, whatever else is given.
        {"help", &kDotreel, {"song.txt", "--help"}, 0, "usage: dotreel", true, "", {}},
        {"help",
         &kDotframes,
         {"ball.png", "-o", "x.mid", "--help", "--bogus"},
         0,
         "usage: dotframes",
         true,
         "",
         {}},
        {"help",
         &kPlay,
         {"--gif", "x.gif", "song.txt", "-h"},
         0,
         "usage: lumipane-play",
         true,
         "",
         {}},
        {"version", &kDotreel, {"song.txt", "--version"}, 0, versionLine("dotreel"), false, "", {}},
        {"version",
         &kDotframes,
         {"--version", "ball.png", "-o", "x.mid"},
         0,
         versionLine("dotframes"),
         false,
         "",
         {}},
        {"version",
         &kPlay,
         {"--gif", "x.gif", "--version", "song.txt"},
         0,
         versionLine("lumipane-play"),
         false,
         "",
         {}},
        // Usage errors.
        {"unknown option",
         &kDotreel,
         {"--bogus"},
         0,
         "",
         false,
         "dotreel: skipped --bogus: not an option of dotreel, which takes only .txt files\n",
         {}},
        {"unknown option",
         &kDotframes,
         {"ball.png", "--bogus", "-o", "x.mid"},
         2,
         "",
         false,
         usageLine("dotframes", "unknown option --bogus"),
         {}},
        {"unknown option",
         &kPlay,
         {"--bogus", "song.txt"},
         2,
         "",
         false,
         usageLine("lumipane-play", "unknown option --bogus"),
         {}},
        {"no argument",
         &kDotframes,
         {},
         2,
         "",
         false,
         usageLine("dotframes", "no input picture"),
         {}},
        // An output name the program cannot write, known from the command line alone.
        {"output name",
         &kDotframes,
         {"ball.png", "-o", "x.mpg"},
         2,
         "",
         false,
         usageLine("dotframes", "output x.mpg: name it .mid or .txt"),
         {}},
        {"output name",
         &kPlay,
         {"--video", "new.avi", "song.txt"},
         2,
         "",
         false,
         usageLine("lumipane-play", "new.avi: a video's name ends in .mp4, .webm or .mkv"),
         {}},
        // A file that cannot be used.
        {"missing input",
         &kDotreel,
         {"missing.txt"},
         1,
         "",
         false,
         "dotreel: missing.txt: no such file\n",
         {}},
        {"missing input",
         &kDotframes,
         {"missing.png", "-o", "x.mid"},
         1,
         "",
         false,
         "dotframes: missing.png: No such file or directory\n",
         {}},
        {"missing input",
         &kPlay,
         {"missing.txt"},
         1,
         "",
         false,
         "lumipane-play: missing.txt: no such file\n",
         {}},
        // An existing output.
        {"existing output", &kDotreel, {"song.txt"}, 0, "", false, "", {"sysexDotMovie1.midi"}},
        {"existing output",
         &kDotframes,
         {"ball.png", "-o", "existing.mid"},
         1,
         "",
         false,
         exists("dotframes", "existing.mid"),
         {}},
        {"existing output",
         &kPlay,
         {"--gif", "existing.gif", "song.txt"},
         1,
         "",
         false,
         exists("lumipane-play", "existing.gif"),
         {}},
        {"--force",
         &kDotframes,
         {"ball.png", "--force", "-o", "existing.mid"},
         0,
         "1 page, ",
         true,
         "",
         {"existing.mid"}},
        {"--force",
         &kPlay,
         {"--force", "--gif", "existing.gif", "song.txt"},
         0,
         "",
         false,
         "",
         {"existing.gif"}},
        // A folder where a file is wanted.
        {"folder as input",
         &kDotreel,
         {"folder.txt"},
         1,
         "",
         false,
         folder("dotreel", "folder.txt"),
         {}},
        {"folder as output",
         &kDotframes,
         {"ball.png", "-o", "folder.mid"},
         1,
         "",
         false,
         folder("dotframes", "folder.mid"),
         {}},
        {"folder as input",
         &kPlay,
         {"folder.mid"},
         1,
         "",
         false,
         folder("lumipane-play", "folder.mid"),
         {}},
        {"folder as output",
         &kPlay,
         {"--gif", "folder.gif", "song.txt"},
         1,
         "",
         false,
         folder("lumipane-play", "folder.gif"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool->name) + ": " + c.what);
        ScratchFolder scratch;
        const fs::path& dir = scratch.path;
        writeText(dir / "song.txt", kMessageLine + "\n");
        fs::copy_file(fs::path(LUMIPANE_SOURCE_DIR) / "docs" / "dotframes-ball.png",
                      dir / "ball.png");
        for (const char* name : {"existing.mid", "existing.gif", "sysexDotMovie1.midi"})
            writeText(dir / name, kEarlier);
        for (const char* name : {"folder.txt", "folder.mid", "folder.gif"})
            fs::create_directory(dir / name);
        const auto before = contents(dir);

        std::vector<std::string> arguments = c.tool->leading;
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult run = runIn(dir, c.tool->binary, arguments);

        EXPECT_EQ(run.exitStatus, c.status) << run.err;
        if (c.outIsStart)
            EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
        else
            EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        const auto after = contents(dir);
        std::set<std::string> changed;
        for (const auto& [name, text] : after)
            if (!before.contains(name) || before.at(name) != text)
                changed.insert(name);
        EXPECT_EQ(changed, c.changed);
        for (const auto& [name, text] : before)
            EXPECT_TRUE(after.contains(name)) << name << " is gone";
    }
}

// Each help says the version option, and dotreel's that it replaces its outputs.
TEST(ToolConventions, HelpTextsNameVersionAndDotreelSaysItReplaces) {
    for (const Tool* tool : {&kDotreel, &kDotframes, &kPlay}) {
        SCOPED_TRACE(tool->name);
        ScratchFolder scratch;
        const RunResult run = runIn(scratch.path, tool->binary, {"--help"});
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Exit status"), std::string::npos) << run.out;
    }
    ScratchFolder scratch;
    EXPECT_NE(runIn(scratch.path, DOTREEL_BINARY, {"--help"}).out.find("replacing a file"),
              std::string::npos);
}

// The version printed is the plug-in's: the one its bundle's module information gives.
TEST(ToolConventions, VersionIsThePluginsOwn) {
    const std::string info =
        readText(fs::path(LUMIPANE_BUNDLE_PATH) / "Contents" / "Resources" / "moduleinfo.json");
    ASSERT_FALSE(info.empty());
    EXPECT_NE(info.find(std::string("\"Version\": \"") + LUMIPANE_PROJECT_VERSION + "\""),
              std::string::npos);
}

// --png makes the folder it is given when it is missing, parents included.
TEST(ToolConventions, PngFolderIsMadeWhenMissing) {
    ScratchFolder scratch;
    writeText(scratch.path / "song.txt", kMessageLine + "\n");
    const RunResult run = runIn(
        scratch.path, LUMIPANE_PLAY_BINARY,
        {"--plugin", LUMIPANE_BUNDLE_PATH, "--png", "new/frames", "--at", "0.05", "song.txt"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(fs::is_directory(scratch.path / "new" / "frames"));
    EXPECT_TRUE(fs::exists(scratch.path / "new" / "frames" / "frame-00001-00000.050s.png"));

    writeText(scratch.path / "file", kEarlier);
    const RunResult onFile = runIn(scratch.path, LUMIPANE_PLAY_BINARY,
                                   {"--plugin", LUMIPANE_BUNDLE_PATH, "--png", "file", "song.txt"});
    EXPECT_EQ(onFile.exitStatus, 1);
    EXPECT_EQ(onFile.err, "lumipane-play: file: is a file, not a folder\n");
}

} // namespace
} // namespace lumipane::tools::test
