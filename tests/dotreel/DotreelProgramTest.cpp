/*
 * Runs the built dotreel binary as a child process in a fresh scratch folder and checks its
 * outward behaviour. It covers which arguments become output files and how they are named, the
 * exact bytes of the MIDI file, what goes to standard error, and what is left on disk when an
 * argument fails. Each test writes hex text inputs, calls the fixture's dotreel helper, which
 * forks through runIn, and compares exit status, captured streams, file contents and the folder
 * listing taken before and after the run. Two tests also hand the output to midicsv and to mido
 * through python3, so two independent readers must accept it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HexText.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// exitStatus stays -1 unless the child exited normally, so a crash or a failed fork or wait shows
// as -1 rather than as any exit code.
struct RunResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Reads the whole file in binary mode; a missing or unreadable file gives an empty string instead
// of an error.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes readBytes(const fs::path& path) {
    const std::string text = readText(path);
    return Bytes(text.begin(), text.end());
}

// Binary mode writes the text unchanged, so line endings such as \r\n reach dotreel exactly as
// given.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs `program` with exactly `argv` (argv[0] included) in `directory`, with the given
// umask, and collects its exit status and both output streams.
RunResult runIn(const fs::path& directory, const std::string& program,
                const std::vector<std::string>& argv, mode_t mask = 022,
                rlim_t fileSizeLimit = RLIM_INFINITY) {
    // The captured streams go to hidden files in the scratch folder; the parent reads and deletes
    // them after the wait, so files() never sees them once runIn has returned.
    const fs::path outPath = directory / ".run.out";
    const fs::path errPath = directory / ".run.err";
    const pid_t child = fork();
    if (child == 0) {
        // The mask is set in the child only, so dotreel creates its files under it while the test
        // process keeps its own.
        umask(mask);
        // Past the limit a write fails with EFBIG instead of killing the process.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are the same, so the program cannot raise the file-size cap it was
        // given.
        const rlimit limit = {fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 marks a failed setup and 127 below a failed exec, both distinct from the 0 and 1 the
        // tests expect from dotreel.
        if (outFd < 0 || errFd < 0 || chdir(directory.c_str()) != 0)
            _exit(126);
        // From here, standard output and error write to the capture files, and the exec'd program
        // inherits them.
        dup2(outFd, 1);
        dup2(errFd, 2);
        // execvp wants a null-terminated array of mutable char pointers; the strings stay alive in
        // argv until exec replaces the process.
        std::vector<char*> raw;
        for (const std::string& arg : argv)
            raw.push_back(const_cast<char*>(arg.c_str()));
        raw.push_back(nullptr);
        execvp(program.c_str(), raw.data());
        _exit(127);
    }
    RunResult result;
    int status = 0;
    // Blocks until the child ends; a child killed by a signal leaves exitStatus at -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    result.out = readText(outPath);
    result.err = readText(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

// Splits on line feeds: a last line without one still counts, and a trailing line feed adds no
// empty entry.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

class DotreelProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, which is why the pattern is a mutable
        // string and dir is read from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "dotreel-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The binary's path goes in front as argv[0], so the first given argument has index 1 and
    // becomes sysexDotMovie1.midi.
    RunResult dotreel(std::vector<std::string> arguments, mode_t mask = 022,
                      rlim_t fileSizeLimit = RLIM_INFINITY) {
        arguments.insert(arguments.begin(), DOTREEL_BINARY);
        return runIn(dir, DOTREEL_BINARY, arguments, mask, fileSizeLimit);
    }

    // Every name in the scratch directory, hidden temporaries included.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Created fresh by SetUp for every test and removed with its contents by TearDown.
    fs::path dir;
};

// One complete message line used throughout; the checksum test treats 1B as its correct checksum.
const std::string kTextMessage = "F0 41 10 45 12 10 00 00 49 6E 70 75 74 20 54 65 78 74 1B F7";

TEST_F(DotreelProgram, OneOutputPerTextFileArgumentNamedByItsIndex) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::set<std::string> outputs;
        std::string err = ""; // one line for each argument skipped, and why
    };
    // Output names follow argument positions counted from 1, so a skipped argument still uses up
    // its index: with notes.mid first, a.txt becomes number 2.
    const std::vector<Case> cases = {
        {"two text files", {"a.txt", "b.txt"}, {"sysexDotMovie1.midi", "sysexDotMovie2.midi"}},
        {"other arguments keep their index",
         {"notes.mid", "a.txt"},
         {"sysexDotMovie2.midi"},
         "dotreel: skipped notes.mid: not a .txt file\n"},
        {"upper-case extension is not a text file",
         {"A.TXT"},
         {},
         "dotreel: skipped A.TXT: the name must end in lower-case .txt\n"},
        {"a path in another folder", {"sub/c.txt"}, {"sysexDotMovie1.midi"}},
        {"a folder and an unknown option are skipped",
         {"sub", "--fast", "b.txt"},
         {"sysexDotMovie3.midi"},
         "dotreel: skipped sub: is a folder, not a .txt file\n"
         "dotreel: skipped --fast: not an option of dotreel, which takes only .txt files\n"},
        {"no argument: the usage",
         {},
         {},
         "usage: dotreel FILE.txt ... (dotreel --help shows more)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Inputs are rewritten each round and that round's outputs removed at its end, so every
        // case starts from the same folder.
        fs::create_directory(dir / "sub");
        for (const char* input : {"a.txt", "b.txt", "A.TXT", "notes.mid", "sub/c.txt"})
            writeText(dir / input, kTextMessage + "\n");
        // Comparing against this listing makes written exactly the files the run created,
        // temporaries included.
        const std::set<std::string> before = files();
        const RunResult run = dotreel(c.arguments);
        // Skipped arguments alone do not make dotreel fail: every case here, the usage case
        // included, expects exit status 0.
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        std::set<std::string> written;
        for (const std::string& name : files())
            if (!before.contains(name))
                written.insert(name);
        EXPECT_EQ(written, c.outputs);
        for (const std::string& name : written)
            fs::remove(dir / name);
    }
}

TEST_F(DotreelProgram, WritesTheFileByteForByte) {
    writeText(dir / "a.txt", kTextMessage + "\n");
    ASSERT_EQ(dotreel({"a.txt"}).exitStatus, 0);
    // 48 bytes: a 14-byte header chunk, an 8-byte track header whose length 0x1A is 26, then 22
    // bytes for the message and the 4-byte end of track. The message part is delta 0x78, F0,
    // length 0x13 and the 19 bytes that follow F0.
    const Bytes expected = {
        0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x01, // MThd
        0x01, 0xE0, 0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x1A,             // MTrk
        0x78, 0xF0, 0x13, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x49, 0x6E, 0x70,
        0x75, 0x74, 0x20, 0x54, 0x65, 0x78, 0x74, 0x1B, 0xF7, 0x78, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(readBytes(dir / "sysexDotMovie1.midi"), expected);
}

// A Roland data set with a wrong checksum is written as it is, and named on standard
// error: one line for the file, at the first such line, with how many more there are.
TEST_F(DotreelProgram, WrongChecksumsAreWrittenAndNamed) {
    // Differs from kTextMessage only in its checksum pair, 00 where 1B belongs.
    const std::string wrong = "F0 41 10 45 12 10 00 00 49 6E 70 75 74 20 54 65 78 74 00 F7";
    const std::string note =
        ", kept as written (a module that checks checksums ignores the message)";
    struct Case {
        const char* name;
        std::string text;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"right ones", kTextMessage + "\nF0 41 10 42 12 40 00 7F 00 41 F7\n", ""},
        {"one wrong", kTextMessage + "\n" + wrong + "\n",
         "dotreel: a.txt: line 2: checksum 00 instead of 1B" + note + "\n"},
        {"three wrong, after a comment and a blank line",
         "# frames\n\n" + wrong + "\n" + kTextMessage + "\n" + wrong + "\n" + wrong,
         "dotreel: a.txt: line 3: checksum 00 instead of 1B" + note + "; 2 more lines like it\n"},
        // XG messages carry no checksum; nor does a Roland message that is no data set.
        {"no checksum to check", "F0 43 10 4C 06 00 00 41 42 F7\nF0 41 10 45 11 10 00 00 00 F7\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(dir / "a.txt", c.text);
        const RunResult run = dotreel({"a.txt"});
        // A wrong checksum is a warning, never a failure: the exit status is 0 in every case.
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.err, c.err);
        const Bytes written = readBytes(dir / "sysexDotMovie1.midi");
        // The tail of the wrong line; the test requires it to appear in the output exactly when
        // the input held that line, so the message was kept unaltered, not dropped or corrected.
        const Bytes wrongBytes = {0x54, 0x65, 0x78, 0x74, 0x00, 0xF7};
        EXPECT_EQ(std::search(written.begin(), written.end(), wrongBytes.begin(),
                              wrongBytes.end()) != written.end(),
                  c.text.find(wrong) != std::string::npos);
    }
}

// F0, data bytes 00, 01, ... and F7: `length` bytes in all.
Bytes messageOfLength(std::size_t length) {
    // Each pushed value equals the current size, so the data bytes run 01, 02, ... and wrap at
    // 128; length 200 gives F0, 198 data bytes and F7.
    Bytes bytes{0xF0};
    while (bytes.size() + 1 < length)
        bytes.push_back(static_cast<std::uint8_t>(bytes.size() % 0x80));
    bytes.push_back(0xF7);
    return bytes;
}

// Writes a file of accepted and refused lines; returns the messages it should yield.
std::vector<Bytes> writeMixedInput(const fs::path& path) {
    const Bytes long200 = messageOfLength(200);
    std::string text;
    // Accepted: the line ending in \r\n, the 200-byte message, the line cut short at FF (its FF
    // becomes F7) and the final F0 00 F7. Refused: the comment, the blank line, the lower-case f0,
    // F0 F7 and the line with no F7.
    text += "# three frames\n";
    text += kTextMessage + "\r\n";
    text += "\n";
    text += "f0 41 10 45 12 10 00 00 F7\n";
    text += hexText(long200) + "\n";
    text += "F0 41 10 45 12 10 00 00 49 6E FF 75 F7\n";
    text += "F0 F7\n";
    text += "F0 41 10 45 12\n";
    text += "F0 00 F7"; // the last line needs no line feed
    writeText(path, text);
    return {
        Bytes{0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x49, 0x6E,
              0x70, 0x75, 0x74, 0x20, 0x54, 0x65, 0x78, 0x74, 0x1B, 0xF7},
        long200,
        Bytes{0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x49, 0x6E, 0xF7},
        Bytes{0xF0, 0x00, 0xF7},
    };
}

// Reads the track the way the file format defines it, independently of the writer.
TEST_F(DotreelProgram, TrackHoldsTheAcceptedLinesInOrder) {
    const std::vector<Bytes> messages = writeMixedInput(dir / "frames.txt");
    ASSERT_EQ(dotreel({"frames.txt"}).exitStatus, 0);
    const Bytes file = readBytes(dir / "sysexDotMovie1.midi");
    // 22 bytes of header chunk and track chunk header, plus at least the 4-byte end of track.
    ASSERT_GE(file.size(), 26u);
    // The track chunk's length field, bytes 18 to 21, most significant first.
    const std::uint32_t trackLength = (std::uint32_t{file[18]} << 24) |
                                      (std::uint32_t{file[19]} << 16) |
                                      (std::uint32_t{file[20]} << 8) | file[21];
    // The length must cover exactly the rest of the file, so nothing may trail the track.
    EXPECT_EQ(trackLength, file.size() - 22);
    Bytes expectedTrack;
    for (const Bytes& message : messages) {
        // The length written after F0 counts the bytes that follow it, F7 included.
        const std::size_t length = message.size() - 1;
        expectedTrack.insert(expectedTrack.end(), {0x78, 0xF0});
        // Two-byte variable-length form, enough below 16384, which covers every message here: the
        // high group with bit 7 set, then the low seven bits.
        if (length >= 128)
            expectedTrack.push_back(static_cast<std::uint8_t>(0x80 | (length >> 7)));
        expectedTrack.push_back(static_cast<std::uint8_t>(length & 0x7F));
        expectedTrack.insert(expectedTrack.end(), message.begin() + 1, message.end());
    }
    expectedTrack.insert(expectedTrack.end(), {0x78, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(Bytes(file.begin() + 22, file.end()), expectedTrack);
    // The 200-byte message carries 199 bytes after F0: 81 47.
    const Bytes lengthOf200 = {0x78, 0xF0, 0x81, 0x47, 0x01, 0x02};
    EXPECT_NE(std::search(file.begin(), file.end(), lengthOf200.begin(), lengthOf200.end()),
              file.end());
}

// midicsv (a C reader) lists every event with its absolute time.
TEST_F(DotreelProgram, MidicsvReadsTheFile) {
    const std::vector<Bytes> messages = writeMixedInput(dir / "frames.txt");
    ASSERT_EQ(dotreel({"frames.txt"}).exitStatus, 0);
    const RunResult csv = runIn(dir, "midicsv", {"midicsv", "sysexDotMovie1.midi"});
    ASSERT_EQ(csv.exitStatus, 0) << csv.err;
    // 480 ticks per beat in the header, and each event 120 ticks after the one before: the four
    // messages land at 120, 240, 360 and 480, and End_track at 600.
    std::vector<std::string> expected = {"0, 0, Header, 1, 1, 480", "1, 0, Start_track"};
    int time = 0;
    for (const Bytes& message : messages) {
        time += 120;
        // midicsv lists the length after F0, then every byte after F0, F7 included, in decimal.
        std::string line = "1, " + std::to_string(time) + ", System_exclusive, " +
                           std::to_string(message.size() - 1);
        for (std::size_t i = 1; i < message.size(); ++i)
            line += ", " + std::to_string(message[i]);
        expected.push_back(line);
    }
    expected.push_back("1, " + std::to_string(time + 120) + ", End_track");
    expected.push_back("0, 0, End_of_file");
    EXPECT_EQ(lines(csv.out), expected);
}

// mido (a Python reader) checks the header and chunk lengths as it parses.
TEST_F(DotreelProgram, MidoReadsTheFile) {
    const std::vector<Bytes> messages = writeMixedInput(dir / "frames.txt");
    ASSERT_EQ(dotreel({"frames.txt"}).exitStatus, 0);
    // Prints file type, ticks per beat and track count, then for each event its delta time, type
    // and data in hex; mido's sysex data leaves out F0 and F7, hence the trimmed bytes and the
    // trailing space after end_of_track.
    const std::string script =
        "import mido, sys\n"
        "f = mido.MidiFile(sys.argv[1])\n"
        "print(f.type, f.ticks_per_beat, len(f.tracks))\n"
        "for m in f.tracks[0]:\n"
        "    print(m.time, m.type, ' '.join('%02X' % b for b in getattr(m, 'data', ())))\n";
    writeText(dir / "read.py", script);
    const RunResult read =
        runIn(dir, "/usr/bin/python3", {"python3", "read.py", "sysexDotMovie1.midi"});
    ASSERT_EQ(read.exitStatus, 0) << read.err;
    std::vector<std::string> expected = {"1 480 1"};
    for (const Bytes& message : messages)
        expected.push_back("120 sysex " + hexText(Bytes(message.begin() + 1, message.end() - 1)));
    expected.push_back("120 end_of_track ");
    EXPECT_EQ(lines(read.out), expected);
}

TEST_F(DotreelProgram, ArgumentZeroIsExaminedToo) {
    writeText(dir / "frames.txt", kTextMessage + "\n");
    // argv starts with frames.txt itself, so the program sees a text file at index 0 and names its
    // output sysexDotMovie0.midi.
    const RunResult run = runIn(dir, DOTREEL_BINARY, {"frames.txt"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir / "sysexDotMovie0.midi"));
}

TEST_F(DotreelProgram, FailedArgumentsAreReportedAndLeaveOldFilesAlone) {
    enum class Input { Missing, File, Folder };
    struct Case {
        const char* name;
        Input kind;
        std::string contents;   // of in.txt when it is a file
        bool outputIsDirectory; // sysexDotMovie1.midi is a folder, so it can't be replaced
        const char* reason;     // expected in the error line
        rlim_t fileSizeLimit = RLIM_INFINITY;
    };
    std::string manyMessages;
    for (int i = 0; i < 300; ++i)
        manyMessages += kTextMessage + "\n";
    // Each case fails on in.txt, argument 1. It must give status 1 and one error line naming
    // in.txt and the reason, leave an earlier sysexDotMovie1.midi as it was, and still convert
    // good.txt, argument 2.
    const std::vector<Case> cases = {
        {"missing input", Input::Missing, "", false, "no such file"},
        {"input is a folder", Input::Folder, "", false, "is a folder, not a file"},
        {"only refused lines", Input::File, "# nothing here\nF0 F7\nf0 41 f7\n", false,
         "no acceptable SysEx line"},
        {"empty input", Input::File, "", false, "no acceptable SysEx line"},
        {"output cannot be replaced", Input::File, kTextMessage + "\n", true,
         "cannot write sysexDotMovie1.midi: is a folder, not a file"},
        {"lower-case hex", Input::File, "f0 41 10 45 12 10 00 00 49 6e f7\n", false,
         "no acceptable SysEx line (the hex digits must be upper case"},
        // About 7 kB of track against a 4 kB limit: the write fails part way.
        {"output cannot be written", Input::File, manyMessages, false, "cannot write", 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is rebuilt each round so no file from an earlier case remains.
        fs::remove_all(dir);
        fs::create_directory(dir);
        if (c.kind == Input::File)
            writeText(dir / "in.txt", c.contents);
        else if (c.kind == Input::Folder)
            fs::create_directory(dir / "in.txt");
        // A folder in the output's place makes the replacement fail; otherwise a prior file with
        // known contents shows whether the failed run touched it.
        if (c.outputIsDirectory)
            fs::create_directory(dir / "sysexDotMovie1.midi");
        else
            writeText(dir / "sysexDotMovie1.midi", "earlier work");
        writeText(dir / "good.txt", kTextMessage + "\n");
        // Taken after every input is in place, so the listing after the run may differ from this
        // one only by sysexDotMovie2.midi.
        const std::set<std::string> before = files();

        // The last case's file-size limit makes a write fail with EFBIG part way through, since
        // runIn ignores SIGXFSZ.
        const RunResult run = dotreel({"in.txt", "good.txt"}, 022, c.fileSizeLimit);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> errors = lines(run.err);
        ASSERT_EQ(errors.size(), 1u) << run.err;
        EXPECT_NE(errors[0].find("in.txt"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        // A folder can't be read as text, so the contents check applies only to a plain earlier
        // file.
        if (!c.outputIsDirectory) {
            EXPECT_EQ(readText(dir / "sysexDotMovie1.midi"), "earlier work");
        }
        // The next argument is still converted, and no temporary file stays behind.
        std::set<std::string> after = before;
        after.insert("sysexDotMovie2.midi");
        EXPECT_EQ(files(), after);
    }
}

TEST_F(DotreelProgram, ReplacesAnEarlierOutputWithAPlainFilesMode) {
    writeText(dir / "a.txt", kTextMessage + "\n");
    writeText(dir / "sysexDotMovie1.midi", "earlier work");
    // With umask 027 the usual 0666 creation mode becomes 0640. The replaced output must have that
    // mode rather than the earlier file's, which the test process created under its own umask.
    const RunResult run = dotreel({"a.txt"}, 027);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(readBytes(dir / "sysexDotMovie1.midi").size(), 48u);
    struct stat info {};
    ASSERT_EQ(stat((dir / "sysexDotMovie1.midi").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(DotreelProgram, HelpAndVersionPrintAndConvertNothing) {
    writeText(dir / "a.txt", kTextMessage + "\n");
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        // The option comes after a.txt, yet nothing is converted: standard error stays empty and
        // the status is 0.
        const RunResult run = dotreel({"a.txt", option, "notes.mid"});
        EXPECT_EQ(run.exitStatus, 0);
        // --help must print the usage line; --version must print the program name followed by a
        // space.
        EXPECT_NE(run.out.find(option == std::string("--help") ? "usage: dotreel" : "dotreel "),
                  std::string::npos);
        EXPECT_EQ(run.err, "");
        // Only the input remains, so a.txt was not converted even though it came before the
        // option.
        EXPECT_EQ(files(), std::set<std::string>{"a.txt"});
    }
}

} // namespace
