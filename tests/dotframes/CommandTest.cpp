// dotframes as the command line runs it: outputs read back by the engine's importer,
// by dotreel's line rule and by independent MIDI readers; the bandwidth warning; and
// every kind of bad input.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "Command.h"
#include "DisplayEngine.h"
#include "FrameSource.h"
#include "FrameStream.h"
#include "GifInput.h"
#include "LineRule.h"
#include "MessageFiles.h"
#include "PictureFiles.h"
#include "SysexCodec.h"
#include "TestSupport.h"

namespace dotframes::test {
namespace {

namespace fs = std::filesystem;

// Status stays -1 unless a run sets it. out and err hold the text runDotframes wrote to its output
// and error streams.
struct RunOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the command through the shell with popen and collects its standard output in 4096-byte
// reads until fread returns 0. status receives pclose's wait status, which is 0 only for a normal
// exit with code 0. If popen fails, the text is empty and status keeps the caller's value, which
// is why callers start it at -1.
std::string commandOutput(const std::string& command, int& status) {
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    status = pclose(pipe);
    return text;
}

// Fixture that runs dotframes inside this process; dir and path() come from ScratchTest.
class DotframesCommand : public ScratchTest {
  protected:
    // Calls runDotframes directly with string streams, so each test reads the exit code, the
    // report and the error text without starting a process.
    RunOutcome run(const std::vector<std::string>& arguments) {
        std::ostringstream out, err;
        RunOutcome result;
        result.status = runDotframes(arguments, out, err);
        result.out = out.str();
        result.err = err.str();
        return result;
    }
    // Three 16 x 16 pictures with plain answers: a square, the left half, a cross.
    std::vector<PageRows> writeThreeFrames() {
        RgbaPicture square(16, 16), half(16, 16), cross(16, 16);
        square.fillRect(4, 4, 12, 12, kBlack);
        half.fillRect(0, 0, 8, 16, kBlack);
        cross.fillRect(7, 0, 9, 16, kBlack);
        cross.fillRect(0, 7, 16, 9, kBlack);
        EXPECT_TRUE(writePng(dir / "a.png", square));
        EXPECT_TRUE(writePng(dir / "b.png", half));
        EXPECT_TRUE(writePng(dir / "c.png", cross));
        // blockPage gives one filled rectangle, so the expected cross is the vertical bar's rows
        // OR-ed with the horizontal bar's rows.
        PageRows crossRows = blockPage(7, 0, 9, 16);
        const PageRows bar = blockPage(0, 7, 16, 9);
        for (int r = 0; r < kDots; ++r)
            crossRows[std::size_t(r)] |= bar[std::size_t(r)];
        return {blockPage(4, 4, 12, 12), blockPage(0, 0, 8, 16), crossRows};
    }
};

// Copies the kDots rows of one engine page into a PageRows, the form pageText prints for
// comparison.
PageRows enginePage(const lumipane::DisplayEngine& engine, int page) {
    PageRows rows{};
    for (int r = 0; r < kDots; ++r)
        rows[std::size_t(r)] = engine.dotPages[page][r];
    return rows;
}

// With --page 3, every page line addresses page 3, and both the engine's importer and dotreel's
// line rule accept each line.
TEST_F(DotframesCommand, HexLinesImportIntoTheEngineAsTheirPages) {
    const std::vector<PageRows> expected = writeThreeFrames();
    // --page is counted from 1 on the command line; page 3 is index 2 in the engine, which is
    // where each page is read back below.
    const RunOutcome r = run({path("a.png"), path("b.png"), path("c.png"), "--aspect", "square",
                              "--page", "3", "-o", path("pages.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = splitLines(readText(dir / "pages.txt"));
    // Two lines per frame, a page message and then its show message, so three frames give six
    // lines.
    ASSERT_EQ(lines.size(), 6u);

    lumipane::DisplayEngine engine;
    // The engine edits page index 2, the index that page 3 takes, and each decoded page is read
    // back from dotPages[2].
    engine.editPage = 2;
    for (std::size_t frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const std::string& pageLine = lines[frame * 2];
        const std::string& showLine = lines[frame * 2 + 1];
        // As the plug-in exports a page: 221 characters, address 10 02 00 for page 3.
        EXPECT_EQ(pageLine.size(), 221u);
        // 221 characters is 74 bytes, each written as two hex digits with a space between them: 74
        // * 2 + 73 = 221.
        EXPECT_EQ(pageLine.substr(0, 24), "F0 41 10 45 12 10 02 00 ");
        lumipane::ReceivedMessage message;
        // Read as an R-Format page message, the way the plug-in imports a pasted or loaded page.
        ASSERT_TRUE(lumipane::readHexMessage(pageLine, lumipane::MessageKind::Page,
                                             lumipane::SysexFormat::RFormat, message));
        ASSERT_TRUE(lumipane::applyPageMessage(engine, message));
        EXPECT_EQ(pageText(enginePage(engine, 2)), pageText(expected[frame]));

        // The show message names page index 2 and shows it.
        engine.shownPage = -1;
        const auto show = dotreel::readLineMessage(showLine);
        ASSERT_TRUE(show.has_value());
        EXPECT_EQ(show->size(), 11u);
        // shownPage was set to -1 just before, so reading 2 afterwards proves this frame's show
        // message set it. The decoder gets the bytes after the leading F0: the 11 bytes give a
        // length of 10, the size midicsv reports for a show message in GifIntoMidi.
        lumipane::decodeRolandSysex(engine, show->data() + 1, int32_t(show->size() - 1), 0);
        EXPECT_EQ(engine.shownPage, 2);
        // dotreel takes the page lines too.
        EXPECT_TRUE(dotreel::readLineMessage(pageLine).has_value());
    }
}

// Y-Format takes no page choice and sends no show message: one bitmap line per frame, each drawn
// into page index 0.
TEST_F(DotframesCommand, YFormatLinesAreBitmapsOfPageOne) {
    const std::vector<PageRows> expected = writeThreeFrames();
    const RunOutcome r = run({path("a.png"), path("b.png"), path("c.png"), "--aspect", "square",
                              "--format", "y", "-o", path("pages.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = splitLines(readText(dir / "pages.txt"));
    ASSERT_EQ(lines.size(), 3u);
    lumipane::DisplayEngine engine;
    // The engine is switched to Y-Format before it takes these messages, matching the format the
    // lines are read with.
    engine.sysexFormat = lumipane::SysexFormat::YFormat;
    for (std::size_t frame = 0; frame < 3; ++frame) {
        // 168 characters with the closing space, as the plug-in exports a bitmap.
        EXPECT_EQ(lines[frame].size(), 168u);
        // 168 = 56 bytes * 3 characters, with a space after every byte including the last. 56
        // bytes is also the size the bandwidth report gives for a bitmap message.
        EXPECT_EQ(lines[frame].back(), ' ');
        lumipane::ReceivedMessage message;
        ASSERT_TRUE(lumipane::readHexMessage(lines[frame], lumipane::MessageKind::Page,
                                             lumipane::SysexFormat::YFormat, message));
        ASSERT_TRUE(lumipane::applyPageMessage(engine, message));
        EXPECT_EQ(pageText(enginePage(engine, 0)), pageText(expected[frame]));
    }
}

// A 3-frame GIF with delays of 0.10, 0.25 and 0.40 s. At 125 beats a minute and 480
// ticks a quarter note a tick is exactly a millisecond.
class GifIntoMidi : public DotframesCommand {
  protected:
    void SetUp() override {
        DotframesCommand::SetUp();
        std::vector<GifFrame> frames = {solidFrame(0, 0, 16, 16, 0), solidFrame(0, 0, 16, 16, 0),
                                        solidFrame(0, 0, 16, 16, 0)};
        // Delays in hundredths of a second: the frames start at 0, 100 and 350 ms, and the file
        // ends at 350 + 400 = 750 ms.
        const int delays[3] = {10, 25, 40};
        const PageRows shapes[3] = {blockPage(0, 0, 4, 4), blockPage(4, 4, 12, 12),
                                    blockPage(0, 8, 16, 16)};
        // Pixels under a lit dot of the frame's shape take palette index 1; the rest keep index 0
        // from solidFrame.
        for (int f = 0; f < 3; ++f) {
            frames[std::size_t(f)].delayHundredths = delays[f];
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (dotLit(shapes[f], y, x))
                        frames[std::size_t(f)].indices[std::size_t(y * 16 + x)] = 1;
            expected.push_back(shapes[f]);
        }
        ASSERT_TRUE(writeGif(dir / "walk.gif", 16, 16, frames));
        // SetUp writes walk.mid for each test and asserts that the run succeeded, so both tests
        // below start from a written file.
        const RunOutcome r =
            run({path("walk.gif"), "--aspect", "square", "--tempo", "125", "-o", path("walk.mid")});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::vector<PageRows> expected;
};

// Reads walk.mid with the midicsv tool and checks the tempo, the time and size of each sysex
// event, and that the engine draws each page message as its frame.
TEST_F(GifIntoMidi, MidicsvFindsEachPageAtItsTime) {
    int status = -1;
    const std::string csv =
        commandOutput(std::string("midicsv '") + path("walk.mid") + "'", status);
    ASSERT_EQ(status, 0);
    const std::vector<std::string> lines = splitLines(csv);
    ASSERT_GE(lines.size(), 4u);
    // midicsv's header fields: file format 1, one track, 480 ticks a quarter note.
    EXPECT_EQ(lines[0], "0, 0, Header, 1, 1, 480");
    EXPECT_EQ(lines[1], "1, 0, Start_track");
    // 480000 microseconds a quarter note is 125 beats a minute: 60 s / 125 = 0.48 s, and 0.48 s /
    // 480 ticks = 1 ms a tick.
    EXPECT_EQ(lines[2], "1, 0, Tempo, 480000");

    // Each page at its frame's start, its show message 40 ms later.
    std::vector<std::pair<int, int>> sysex; // time, length
    std::vector<std::vector<int>> bodies;
    int endTime = -1;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        int track = 0, time = 0;
        char comma = 0;
        std::string type;
        in >> track >> comma >> time >> comma >> type;
        // Reading type with >> stops at whitespace, so it keeps its trailing comma. Sysex lines
        // therefore match "System_exclusive,", while End_track, the last field on its line, has no
        // comma.
        if (type == "System_exclusive,") {
            // The byte count comes first, then each data byte as a decimal after a comma, until
            // the line runs out.
            int length = 0;
            in >> length;
            std::vector<int> body;
            int byte = 0;
            while (in >> comma >> byte)
                body.push_back(byte);
            sysex.emplace_back(time, length);
            bodies.push_back(body);
        } else if (type == "End_track") {
            endTime = time;
        }
    }
    // Page messages of 73 bytes at 0, 100 and 350 ms, and 10-byte show messages 40 ms after each.
    // 73 and 10 are one less than the 74 and 11 bytes of the hex lines.
    const std::vector<std::pair<int, int>> expectedEvents = {{0, 73},   {40, 10},  {100, 73},
                                                             {140, 10}, {350, 73}, {390, 10}};
    EXPECT_EQ(sysex, expectedEvents);
    EXPECT_EQ(endTime, 750);

    // The engine's decoder draws each page message as its frame.
    lumipane::DisplayEngine engine;
    // Even-numbered events are the page messages. The size check stops early if fewer events were
    // found, in which case the comparison above has already failed.
    for (std::size_t frame = 0; frame < 3 && frame * 2 < bodies.size(); ++frame) {
        std::vector<std::uint8_t> bytes(bodies[frame * 2].begin(), bodies[frame * 2].end());
        // Decoded into a fresh engine and read back from page index 0, where a run without --page
        // puts its pages.
        lumipane::decodeRolandSysex(engine, bytes.data(), int32_t(bytes.size()), 0);
        EXPECT_EQ(pageText(enginePage(engine, 0)), pageText(expected[frame])) << frame;
    }
}

TEST_F(GifIntoMidi, MidoReadsTheSameTimesInSeconds) {
    // Iterating a mido MidiFile yields messages whose time is the gap in seconds, so the running
    // sum t is each message's time. data is the sysex payload and is absent for other message
    // types.
    const std::string script =
        "import mido, sys\n"
        "f = mido.MidiFile(sys.argv[1])\n"
        "print(f.type, f.ticks_per_beat, len(f.tracks))\n"
        "t = 0.0\n"
        "for m in f:\n"
        "    t += m.time\n"
        "    print('%.3f %s %d' % (t, m.type, len(getattr(m, 'data', ()))))\n";
    std::ofstream(dir / "read.py") << script;
    int status = -1;
    // The interpreter path is fixed. If python3 or mido is missing, the status is nonzero and the
    // assertion prints whatever standard output there was.
    const std::string out = commandOutput(std::string("/usr/bin/python3 '") + path("read.py") +
                                              "' '" + path("walk.mid") + "'",
                                          status);
    ASSERT_EQ(status, 0) << out;
    // The same times as the ticks above, now in seconds; mido's sysex sizes are one below
    // midicsv's 73 and 10.
    const std::vector<std::string> expectedLines = {
        "1 480 1",        "0.000 set_tempo 0", "0.000 sysex 72",
        "0.040 sysex 9",  "0.100 sysex 72",    "0.140 sysex 9",
        "0.350 sysex 72", "0.390 sysex 9",     "0.750 end_of_track 0"};
    EXPECT_EQ(splitLines(out), expectedLines);
}

TEST_F(DotframesCommand, GifFramesFollowTheirDisposal) {
    // Frame 1 leaves the left half black; frame 2 blackens the right half and asks to
    // be undone; frame 3 (interlaced) draws one dot and asks for its area to be
    // cleared; frame 4 draws only a transparent pixel.
    std::vector<GifFrame> frames;
    GifFrame left = solidFrame(0, 0, 16, 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            left.indices[std::size_t(y * 16 + x)] = 1;
    left.disposal = DISPOSE_DO_NOT;
    left.delayHundredths = 0;
    frames.push_back(left);
    GifFrame right = solidFrame(8, 0, 8, 16, 1);
    right.disposal = DISPOSE_PREVIOUS;
    right.delayHundredths = 1;
    frames.push_back(right);
    GifFrame dot = solidFrame(12, 10, 3, 3, 0);
    dot.indices[4] = 1;
    dot.disposal = DISPOSE_BACKGROUND;
    dot.interlaced = true;
    dot.delayHundredths = 5;
    frames.push_back(dot);
    GifFrame clear = solidFrame(0, 0, 1, 1, 2);
    clear.transparentIndex = 2;
    frames.push_back(clear);
    ASSERT_TRUE(writeGif(dir / "dispose.gif", 16, 16, frames));

    std::string error;
    auto source = openFrameSource({dir / "dispose.gif"}, 10, error);
    ASSERT_TRUE(source) << error;
    QuantiseOptions quantise;
    quantise.threshold = 127;
    std::vector<std::string> pages;
    std::vector<std::int64_t> starts;
    TimedPicture frame;
    // Each decoded frame is fitted and thresholded at 127 into a page, kept as text, and its start
    // time is kept beside it.
    while (source->next(frame, error) == FrameSource::Step::Frame) {
        pages.push_back(
            pageText(quantiseCells(pictureCells(frame.picture, FitMode::Fit, false), quantise)));
        // Worked starts: 0 and 1 hundredths both count as 100000 us, and the third frame's 5
        // hundredths add 50000, giving 0, 100000, 200000 and 250000.
        starts.push_back(frame.startMicros);
    }
    ASSERT_TRUE(error.empty()) << error;
    // Delays of 0 and 1 hundredths show for a tenth of a second, as in browsers.
    EXPECT_EQ(starts, (std::vector<std::int64_t>{0, 100000, 200000, 250000}));
    PageRows withDot = blockPage(0, 0, 8, 16);
    // The dot is pixel (13, 11): index 4 is the centre of the 3 x 3 frame placed at (12, 10).
    // Column 13 is bit 15 - 13 = 2, because column 0 is the row's top bit.
    withDot[11] |= 1u << (15 - 13);
    // Frame 2 is shown whole, left and right black, before its DISPOSE_PREVIOUS restores the right
    // half. Frame 3 therefore starts from the left half again.
    const std::vector<std::string> expected = {
        pageText(blockPage(0, 0, 8, 16)), pageText(blockPage(0, 0, 16, 16)), pageText(withDot),
        // The dot's 3 x 3 area went back to transparent: unlit, like the ground.
        pageText(blockPage(0, 0, 8, 16))};
    EXPECT_EQ(pages, expected);
}

// A few small frames on a large GIF screen: each costs the pixels under the dots it
// touches, not the screen, and still gives the page a whole new look would give.
TEST_F(DotframesCommand, SmallGifFramesOnALargeScreenRedoOnlyTheDotsTheyTouch) {
    constexpr int kSide = 2048;
    constexpr std::int64_t kScreen = std::int64_t(kSide) * kSide;
    // The first frame covers the whole 2048 x 2048 screen with index 0 and is kept, so every later
    // spot is drawn over it.
    std::vector<GifFrame> frames = {solidFrame(0, 0, kSide, kSide, 0)};
    frames[0].disposal = DISPOSE_DO_NOT;
    struct Spot {
        int x, y, disposal;
    };
    const Spot spots[] = {{5, 7, DISPOSE_DO_NOT},         {1000, 1000, DISPOSE_BACKGROUND},
                          {2030, 2030, DISPOSE_PREVIOUS}, {127, 127, DISPOSE_DO_NOT},
                          {900, 40, DISPOSE_PREVIOUS},    {2020, 3, DISPOSE_BACKGROUND},
                          {640, 1500, DISPOSE_DO_NOT},    {0, 2020, DISPOSE_DO_NOT}};
    // The spots at 2020 and 2030 run 12 and 22 pixels past the 2048 edge.
    for (const Spot& spot : spots) {
        // 40 x 40 black, partly off the screen for some.
        GifFrame frame = solidFrame(spot.x, spot.y, 40, 40, 1);
        frame.disposal = spot.disposal;
        frames.push_back(frame);
    }
    ASSERT_TRUE(writeGif(dir / "large.gif", kSide, kSide, frames));

    std::string error;
    auto reader = GifReader::open(dir / "large.gif", error);
    ASSERT_TRUE(reader) << error;
    StreamOptions options;
    options.quantise.threshold = 254; // a dot with any ink in it lights
    std::vector<PageRows> streamed;
    // The stream hands each finished page to this callback, which keeps it and returns true.
    FrameStream stream(options, [&](const PageFrame& page, std::string&) {
        streamed.push_back(page.rows);
        return true;
    });
    std::vector<PageRows> whole;
    std::vector<std::int64_t> readPerFrame, convertedPerFrame;
    TimedPicture frame;
    std::int64_t delay = 0;
    while (reader->next(frame.picture, delay, error) == GifReader::Step::Frame) {
        // pixelsRead is a running total, so its difference across addPicture is what this one
        // frame cost.
        const std::int64_t readBefore = stream.pixelsRead();
        ASSERT_TRUE(stream.addPicture(frame, error)) << error;
        readPerFrame.push_back(stream.pixelsRead() - readBefore);
        // pixelsConverted is also a running total; the checks below take differences between
        // frames.
        convertedPerFrame.push_back(reader->pixelsConverted());
        // This copy has its changed record cleared, so it is converted as a whole picture. That
        // gives the reference each streamed page must equal.
        Picture fresh = frame.picture;
        fresh.changed.reset();
        whole.push_back(
            quantiseCells(pictureCells(fresh, options.fit, options.quantise.invert, options.dot),
                          options.quantise));
    }
    ASSERT_TRUE(error.empty()) << error;
    // One page for each GIF frame: the full-screen ground plus the eight spots.
    ASSERT_EQ(streamed.size(), std::size(spots) + 1);
    EXPECT_EQ(streamed, whole);
    // Something is lit at the end: the test sees real pages.
    EXPECT_NE(streamed.back(), PageRows{});

    // The first frame touches every pixel: 2048 * 2048 = 4194304.
    EXPECT_GE(readPerFrame[0], kScreen);
    EXPECT_EQ(convertedPerFrame[0], kScreen);
    // kScreen / 15 is 279620 pixels, the bound for each later frame's reads.
    for (std::size_t i = 1; i < readPerFrame.size(); ++i) {
        SCOPED_TRACE(i);
        // At most the pixels under 2 x 2 dots, twice: 8 of the 256 dots, or about a
        // fifteenth of the screen where the picture spans only 137 of them.
        EXPECT_LE(readPerFrame[i], kScreen / 15);
        // The frame and what the last one asked to undo: two 40 x 40 areas at most.
        EXPECT_LE(convertedPerFrame[i] - convertedPerFrame[i - 1], 2 * 40 * 40);
    }
}

TEST_F(DotframesCommand, WarnsWhenTheCableCannotKeepUpAndMaxFpsCures) {
    RgbaPicture picture(16, 16);
    std::vector<std::string> arguments;
    for (int f = 0; f < 6; ++f) {
        // Each picture adds one black column to the last, so no two frames give the same page.
        picture.fillRect(f, 0, f + 1, 16, kBlack);
        const std::string name = path(std::string("f") + std::to_string(f) + ".png");
        ASSERT_TRUE(writePng(name, picture));
        arguments.push_back(name);
    }
    struct Case {
        std::vector<std::string> options;
        int pages;
        const char* report;  // in the report line
        const char* warning; // in the warning, or empty for none
    };
    // At 30 fps the six pages start 33.3 ms apart and span 6 / 30 = 0.20 s. 85 bytes is the
    // 74-byte page message plus the 11-byte show message, and 80.0 ms equals 40 ms for each of
    // those two messages. 12.5 a second is one page every 80 ms, and it keeps 3 pages. A 56-byte
    // bitmap at 30 a second is 1,680 bytes/s, 54% of MIDI's 3,125 bytes/s, and 17.9 ms is the time
    // 56 bytes take at that rate.
    const std::vector<Case> cases = {
        {{"--fps", "30"},
         6,
         "6 pages over 0.20 s (30.0 a second), 85 bytes each",
         "5 of 6 pages come sooner than 80.0 ms after the one before (shortest gap 33.3 ms); "
         "a GS module needs 40 ms after each data set"},
        {{"--fps", "30", "--max-fps", "12.5"}, 3, "3 pages over 0.20 s", ""},
        {{"--fps", "30", "--format", "y"},
         6,
         "56 bytes each (bitmap message): 1,680 bytes/s, 54%",
         ""},
        {{"--fps", "60", "--format", "y"},
         6,
         "6 pages over 0.10 s",
         "pages come sooner than 17.9 ms"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& option : c.options)
            label += option + ' ';
        SCOPED_TRACE(label);
        std::vector<std::string> all = arguments;
        all.insert(all.end(), c.options.begin(), c.options.end());
        all.insert(all.end(), {"--force", "-o", path("out.txt")});
        const RunOutcome r = run(all);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.report), std::string::npos) << r.out;
        // An empty warning string means stderr must stay empty.
        if (*c.warning == '\0') {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
            // Every warning names --max-fps as the way out.
            EXPECT_NE(r.err.find("--max-fps"), std::string::npos) << r.err;
        }
        const auto lines = splitLines(readText(dir / "out.txt"));
        // Only the Y-Format cases pass "y". R-Format writes a page line and a show line per page;
        // Y-Format writes one line per page.
        const bool roland = std::find(all.begin(), all.end(), "y") == all.end();
        EXPECT_EQ(int(lines.size()), c.pages * (roland ? 2 : 1));
    }
    // The first case again, to check that the warning names the rate to ask for: 12.5, one page
    // every 80 ms.
    const RunOutcome fast = run([&] {
        auto all = arguments;
        all.insert(all.end(), {"--fps", "30", "--force", "-o", path("out.txt")});
        return all;
    }());
    EXPECT_NE(fast.err.find("--max-fps 12.5"), std::string::npos) << fast.err;
}

TEST_F(DotframesCommand, PreviewPrintsThePagesAndHowToRenderThem) {
    writeThreeFrames();
    const RunOutcome r = run({path("a.png"), "--aspect", "square", "--preview"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = splitLines(r.out);
    // A heading line and then one line per dot row, so at least 17 lines.
    ASSERT_GE(lines.size(), 17u);
    EXPECT_EQ(lines[0], "page 1 at 0.000 s");
    EXPECT_EQ(lines[1], std::string(32, '.'));
    // Row 4 is the square's first row. At two characters a dot, dots 0-3 are unlit, 4-11 lit and
    // 12-15 unlit: 8 + 16 + 8.
    EXPECT_EQ(lines[5], std::string(8, '.') + std::string(16, '#') + std::string(8, '.'));
    // The preview also prints a lumipane-play command for rendering the pages.
    EXPECT_NE(r.out.find("lumipane-play --png"), std::string::npos);
    // Nothing but the pictures in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

TEST_F(DotframesCommand, HelpListsTheOptions) {
    const RunOutcome r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    // Every option the other tests rely on, plus the rendering hint the preview prints.
    for (const char* option : {"--fit", "--fill", "--stretch", "--dither", "--threshold",
                               "--invert", "--steady", "--format", "--page", "--fps", "--max-fps",
                               "--tempo", "--preview", "lumipane-play --png"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// LUMIPANE draws a dot 28 pixels wide and 15 high: a disc fitted to dots of that
// shape lights about 15/28 as many columns as rows, and stays round on the display.
TEST_F(DotframesCommand, DotsOfTheDisplaysShapeKeepARoundPictureRound) {
    RgbaPicture disc(120, 120, kWhite);
    // Pixels closer than 60 to the centre (59.5, 59.5) turn black: a disc that fills the 120 x 120
    // picture.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            if ((x - 59.5) * (x - 59.5) + (y - 59.5) * (y - 59.5) < 60 * 60)
                disc.at(x, y) = kBlack;
    ASSERT_TRUE(writePng(dir / "disc.png", disc));
    struct Case {
        std::vector<std::string> options;
        double shownAspect; // lit width over lit height as the plug-in draws the dots
    };
    // With no --aspect and with "display", the disc is fitted to dots of the display's shape, so
    // its lit box looks square when drawn. With "square", every dot is treated as square, so the
    // same disc is drawn 28/15 times wider than high.
    const std::vector<Case> cases = {
        {{}, 1.0}, {{"--aspect", "display"}, 1.0}, {{"--aspect", "square"}, 28.0 / 15.0}};
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {path("disc.png"), "--force", "-o", path("disc.txt")};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const RunOutcome r = run(arguments);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = splitLines(readText(dir / "disc.txt"));
        ASSERT_FALSE(lines.empty());
        lumipane::DisplayEngine engine;
        lumipane::ReceivedMessage message;
        ASSERT_TRUE(lumipane::readHexMessage(lines[0], lumipane::MessageKind::Page,
                                             lumipane::SysexFormat::RFormat, message));
        ASSERT_TRUE(lumipane::applyPageMessage(engine, message));
        const PageRows rows = enginePage(engine, 0);
        // The bounds start inverted, so the first lit dot sets all four. If nothing is lit, bottom
        // stays -1 and the assertion below fails.
        int top = kDots, bottom = -1, left = kDots, right = -1;
        for (int y = 0; y < kDots; ++y)
            for (int x = 0; x < kDots; ++x)
                if (rows[std::size_t(y)] & (1u << (15 - x))) {
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
        ASSERT_GE(bottom, top);
        // Lit columns times 28 over lit rows times 15 gives width over height as drawn. For
        // example, 9 columns and 16 rows give 9 * 28 / (16 * 15) = 1.05.
        const double shown = (right - left + 1) * 28.0 / ((bottom - top + 1) * 15.0);
        // The 12% tolerance allows for the disc's edge falling on whole dots.
        EXPECT_NEAR(shown, c.shownAspect, 0.12 * c.shownAspect);
    }
}

// A picture that lights no dot, or every dot, says so and names --invert, and so does
// an animation that keeps nearly every dot lit or dark; a still picture reports its
// size, not a rate.
TEST_F(DotframesCommand, EmptyAndFullPagesSayWhyAndAStillReportsNoRate) {
    // logo is a white square on transparent ground, so no pixel is dark enough to light a dot.
    // black lights every dot, and square lights only its middle. dark keeps a 2 x 2 white corner,
    // which is one dot when the 32 x 32 picture maps two pixels to a dot.
    RgbaPicture logo(32, 32, kClear), black(32, 32, kBlack), square(32, 32, kWhite);
    RgbaPicture dark(32, 32, kBlack);
    logo.fillRect(8, 8, 24, 24, kWhite);
    square.fillRect(8, 8, 24, 24, kBlack);
    dark.fillRect(0, 0, 2, 2, kWhite); // one dot of 256 unlit
    ASSERT_TRUE(writePng(dir / "logo.png", logo));
    ASSERT_TRUE(writePng(dir / "black.png", black));
    ASSERT_TRUE(writePng(dir / "square.png", square));
    ASSERT_TRUE(writePng(dir / "dark.png", dark));
    struct Case {
        std::vector<std::string> arguments;
        const char* warning; // empty: none
    };
    // dark, dark, black average (255 + 255 + 256) / 3 = 255.3 lit dots, reported as 255 of 256.
    // square next to dark gives no warning: its 8 x 8 = 64 lit dots bring the average to 159.5.
    const std::vector<Case> cases = {
        {{path("logo.png")}, "the page is empty: no dot is lit"},
        {{path("logo.png"), "--dither", "floyd"}, "the page is empty"},
        {{path("black.png"), "--aspect", "square"}, "the page is full: every dot is lit"},
        {{path("logo.png"), path("logo.png")}, "every page is empty"},
        {{path("square.png")}, ""},
        {{path("dark.png"), path("dark.png"), path("black.png"), "--aspect", "square"},
         "the pages are nearly full: 255 of 256 dots lit on average over 0.3 s (a dark "
         "picture does that); --invert lights the light pixels instead"},
        {{path("dark.png"), path("dark.png"), "--invert", "--aspect", "square"},
         "the pages are nearly empty: 1 of 256 dots lit on average over 0.2 s (a dark picture "
         "does that); without --invert the dark pixels light the dots"},
        {{path("square.png"), path("dark.png"), "--aspect", "square"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--force", "-o", path("out.mid")});
        const RunOutcome r = run(arguments);
        ASSERT_EQ(r.status, 0) << r.err;
        if (*c.warning == '\0') {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("--invert"), std::string::npos) << r.err;
            // Each warning is exactly one line.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        // With a single picture the report states a size, never "pages over" some number of
        // seconds.
        if (std::count_if(c.arguments.begin(), c.arguments.end(),
                          [](const std::string& a) { return a.ends_with(".png"); }) == 1) {
            EXPECT_EQ(r.out.find(" over "), std::string::npos) << r.out;
        }
    }
    const RunOutcome inverted =
        run({path("logo.png"), "--invert", "--force", "-o", path("out.mid")});
    EXPECT_EQ(inverted.err, "");
    const RunOutcome still = run({path("square.png"), "--force", "-o", path("out.mid")});
    // 85 bytes is the 74-byte page message plus the 11-byte show message.
    EXPECT_EQ(still.out, "1 page, 85 bytes (page and show message)\n");
}

TEST(NumberedFrames, FollowTheirNumbersNotTheirSpelling) {
    const fs::path dir = fs::temp_directory_path() / "dotframes-numbered";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Two-digit numbers, some with an upper-case suffix: shot_01.png ... shot_10.PNG.
    const auto twoDigits = [](int n) {
        std::string text = std::to_string(n);
        return text.size() < 2 ? std::string("0") + text : text;
    };
    // Written in falling order, half spelled .PNG, so the listing cannot pass by following
    // creation order or by sorting on spelling.
    for (int n : {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}) {
        std::string name = "shot_";
        name += twoDigits(n);
        name += n % 2 ? ".png" : ".PNG";
        // The files are left empty; the test checks only the order of their names.
        std::ofstream(dir / name);
    }
    // A file that is not a numbered frame, which must not appear among the ten.
    std::ofstream(dir / "notes.txt");
    std::vector<std::string> frames;
    std::string error;
    ASSERT_TRUE(listNumberedFrames(dir, frames, error)) << error;
    ASSERT_EQ(frames.size(), 10u);
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(fs::path(frames[i]).stem().string().substr(5), twoDigits(int(i) + 1));
    fs::remove_all(dir);
}

// lumipane-play --png names its frames "frame-NUMBER-SECONDS.MILLISs.png": the time
// at the end is no frame number, so the frames follow their numbers and a gap is
// named by the number alone.
TEST(NumberedFrames, ATimeAfterTheNumberIsNotTheNumber) {
    const fs::path dir = fs::temp_directory_path() / "dotframes-timed";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::vector<std::string> written = {
        "frame-00001-00001.300s.png", "frame-00002-00001.333s.png", "frame-00003-00002.000s.png",
        "frame-00004-00010.045s.png", "frame-00005-00010.078s.png", "frame-00006-00125.967s.png"};
    for (const std::string& name : written)
        std::ofstream(dir / name);
    std::vector<std::string> frames;
    std::string error;
    ASSERT_TRUE(listNumberedFrames(dir, frames, error)) << error;
    EXPECT_EQ(frames, written);

    // Removing frames 3 and 4 leaves a gap between 2 and 5. The error names the missing numbers as
    // patterns, plus the files on either side of the gap.
    fs::remove(dir / written[2]);
    fs::remove(dir / written[3]);
    EXPECT_FALSE(listNumberedFrames(dir, frames, error));
    EXPECT_EQ(error, dir.string() +
                         ": frame-00003-*.png to frame-00004-*.png are missing (a gap between "
                         "frame-00002-00001.333s.png and frame-00005-00010.078s.png)");
    fs::remove_all(dir);
}

// Bytes of a PNG whose header says zero pixels wide, with correct checksums.
std::vector<std::uint8_t> zeroWidthPng() {
    // PNG's eight-byte signature.
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The chunk type, then 13 data bytes: width 0, height 16, bit depth 8, then colour type,
    // compression, filter and interlace, all 0.
    const std::vector<std::uint8_t> ihdr = {'I', 'H', 'D', 'R', 0, 0, 0, 0, 0,
                                            0,   0,   16,  8,   0, 0, 0, 0};
    // Appends one chunk: a big-endian length of the data, which does not count the 4 type bytes,
    // then the type and data, then the CRC-32 of type and data as PNG defines it.
    const auto chunk = [&](const std::vector<std::uint8_t>& typeAndData) {
        const auto length = std::uint32_t(typeAndData.size() - 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(std::uint8_t(length >> shift));
        bytes.insert(bytes.end(), typeAndData.begin(), typeAndData.end());
        const auto crc = std::uint32_t(crc32(0, typeAndData.data(), uInt(typeAndData.size())));
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(std::uint8_t(crc >> shift));
    };
    // Only the header chunk and the end chunk; there is no image data.
    chunk(ihdr);
    chunk({'I', 'E', 'N', 'D'});
    return bytes;
}

// A GIF whose one image is zero pixels wide.
std::vector<std::uint8_t> zeroWidthGif() {
    // The last three bytes are the LZW minimum code size 2, an empty sub-block ending the image
    // data, and the 0x3B trailer.
    return {'G',  'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x80, 0, 0, // screen 4 x 4, 2 colours
            0,    0,   0,   255, 255, 255,                         // palette
            0x2C, 0,   0,   0,   0,   0,   0, 4, 0, 0,             // image 0 x 4
            2,    0,   0x3B};
}

TEST_F(DotframesCommand, BadInputFailsCleanlyAndLeavesTheOutputAlone) {
    RgbaPicture noise(64, 64);
    // The fixed seed gives the same noise on every run, so a failure repeats.
    std::mt19937 random(3);
    for (Rgba& pixel : noise.pixels)
        pixel = {std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()), 255};
    ASSERT_TRUE(writePng(dir / "good.png", noise));
    const std::vector<std::uint8_t> png = readBytes(dir / "good.png");
    // Only the first 2000 bytes, so the file ends inside its data.
    writeBytes(dir / "cut.png", std::vector<std::uint8_t>(png.begin(), png.begin() + 2000));
    writeBytes(dir / "zero.png", zeroWidthPng());
    std::vector<std::uint8_t> flipped = png;
    // Flips bit 4 of the middle byte.
    flipped[flipped.size() / 2] ^= 0x10;
    writeBytes(dir / "flipped.png", flipped);
    std::vector<GifFrame> frames(3, solidFrame(0, 0, 64, 64, 1));
    for (auto& frame : frames)
        for (std::size_t i = 0; i < frame.indices.size(); ++i)
            frame.indices[i] = std::uint8_t(random() % 4);
    ASSERT_TRUE(writeGif(dir / "good.gif", 64, 64, frames));
    const std::vector<std::uint8_t> gif = readBytes(dir / "good.gif");
    writeBytes(dir / "cut.gif",
               std::vector<std::uint8_t>(gif.begin(), gif.begin() + gif.size() * 6 / 10));
    writeBytes(dir / "zero.gif", zeroWidthGif());
    writeBytes(dir / "notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    fs::create_directories(dir / "gaps");
    // Frames 1, 2 and 4, so number 3 is missing.
    for (int n : {1, 2, 4})
        ASSERT_TRUE(
            writePng(dir / "gaps" / (std::string("f") + std::to_string(n) + ".png"), noise));
    fs::create_directories(dir / "twice");
    // f1 and f01 both carry the number 1.
    for (const char* name : {"f1.png", "f01.png", "f2.png"})
        ASSERT_TRUE(writePng(dir / "twice" / name, noise));
    fs::create_directories(dir / "empty");
    // A folder with an output file's name, to be refused as the -o target.
    fs::create_directories(dir / "folder.mid");

    const std::string out = path("out.mid");
    struct Case {
        std::vector<std::string> arguments;
        const char* reason;
        // 1 for a failed run, 2 for a usage error.
        int status = 1; // 2 for a usage error
    };
    const std::vector<Case> cases = {
        {{path("notes.txt"), "-o", out}, "not a PNG or GIF picture"},
        {{path("missing.png"), "-o", out}, "No such file"},
        {{path("cut.png"), "-o", out}, "damaged or cut short"},
        {{path("zero.png"), "-o", out}, "zero"},
        // The chunk checksum finds one changed bit in the compressed data.
        {{path("flipped.png"), "-o", out}, "CRC error"},
        {{path("cut.gif"), "-o", out}, "GIF cut short"},
        {{path("zero.gif"), "-o", out}, "zero-size frame 1"},
        {{path("gaps"), "-o", out}, "gaps: f3.png is missing (a gap between f2.png and f4.png)"},
        {{path("twice"), "-o", out}, "frame 1 twice"},
        {{path("good.png"), "-o", path("folder.mid")}, "folder.mid: is a folder, not a file"},
        {{path("empty"), "-o", out}, "no numbered PNG frames"},
        {{path("good.gif"), path("good.png"), "-o", out}, "must be the only input"},
        // Two good frames are written before the third fails.
        {{path("good.png"), path("good.png"), path("cut.png"), "-o", out}, "cut.png: damaged"},
        {{path("good.png"), "-o", path("no/such/dir/out.mid")}, "cannot write"},
        {{path("good.png"), "--dither", "foo", "-o", out}, "--dither foo: expected none", 2},
        {{path("good.png"), "--threshold", "256", "-o", out}, "expected a grey level 0..255", 2},
        {{path("good.png"), "--dither", "bayer", "--threshold", "9", "-o", out},
         "--threshold applies only with --dither none",
         2},
        {{path("good.png"), "--page", "11", "-o", out}, "expected a page 1..10", 2},
        {{path("good.png"), "--format", "y", "--page", "2", "-o", out},
         "--page applies only to R-Format",
         2},
        {{path("good.png"), "--fps", "0", "-o", out}, "--fps 0: expected frames a second", 2},
        {{path("good.png"), "--max-fps", "fast", "-o", out}, "--max-fps fast", 2},
        {{path("good.png"), "--tempo", "2", "-o", out}, "--tempo 2: expected beats", 2},
        {{path("good.png"), "--steady", "0", "-o", out}, "expected a margin 1..255", 2},
        {{path("good.png"), "--sharpen", "-o", out}, "unknown option --sharpen", 2},
        {{path("good.png"), "-o", path("out.png")}, "name it .mid or .txt", 2},
        {{path("good.png"), "-o"}, "-o needs a value", 2},
        {{"-o", out}, "no input picture", 2},
        {{path("good.png")}, "no output", 2},
    };
    const std::vector<std::uint8_t> earlier = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Each case starts with a three-byte out.mid that a failed run must leave as it was.
        writeBytes(out, earlier);
        // The folder listing before the run. Comparing it with the listing after shows the run
        // left no new file behind.
        const std::set<fs::path> before{fs::directory_iterator(dir), fs::directory_iterator()};
        std::vector<std::string> arguments = c.arguments;
        // --force is on every case, so the unchanged out.mid comes from the failure itself and not
        // from a refusal to overwrite.
        arguments.insert(arguments.begin(), "--force");
        const RunOutcome r = run(arguments);
        EXPECT_EQ(r.status, c.status);
        // Every message starts with "dotframes: ".
        EXPECT_EQ(r.err.rfind("dotframes: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(readBytes(out), earlier);
        const std::set<fs::path> after{fs::directory_iterator(dir), fs::directory_iterator()};
        EXPECT_EQ(after, before);
    }
}

} // namespace
} // namespace dotframes::test

namespace dotframes::test {
namespace {

// Damaged pictures of every kind end in a clean refusal or a picture, never a crash
// (run under the address sanitizer, this reads nothing out of bounds either).
TEST_F(DotframesCommand, MangledPicturesNeverCrash) {
    // A 24 x 20 seed with a black box and an overlapping half-transparent red box, so the PNG
    // carries alpha.
    RgbaPicture picture(24, 20, kClear);
    picture.fillRect(3, 3, 15, 12, kBlack);
    picture.fillRect(10, 8, 20, 18, {200, 40, 40, 128});
    ASSERT_TRUE(writePng(dir / "seed.png", picture));
    // The GIF seed has a restore-previous frame, an interlaced frame and a transparent index, so
    // mangled bytes can land in each of those.
    std::vector<GifFrame> frames = {solidFrame(0, 0, 24, 20, 0), solidFrame(4, 4, 8, 8, 1),
                                    solidFrame(10, 2, 6, 12, 2)};
    frames[1].disposal = DISPOSE_PREVIOUS;
    frames[2].interlaced = true;
    frames[2].transparentIndex = 0;
    ASSERT_TRUE(writeGif(dir / "seed.gif", 24, 20, frames));

    // Fixed seed: each of the 600 mangled files is the same on every run.
    std::mt19937 random(16);
    for (const char* seed : {"seed.png", "seed.gif"}) {
        const std::vector<std::uint8_t> original = readBytes(dir / seed);
        for (int attempt = 0; attempt < 300; ++attempt) {
            std::vector<std::uint8_t> bytes = original;
            // Keep the signature so the decoders, not the sniffing, meet the damage.
            const int changes = 1 + int(random() % 4);
            for (int c = 0; c < changes; ++c)
                bytes[8 + random() % (bytes.size() - 8)] = std::uint8_t(random());
            // One attempt in three is also cut to a random length of at least 8 bytes.
            if (random() % 3 == 0)
                bytes.resize(8 + random() % (bytes.size() - 8));
            // seed + 4 points at ".png" or ".gif", so the mangled file keeps its seed's extension.
            const fs::path mangled = dir / (std::string("mangled") + (seed + 4));
            writeBytes(mangled, bytes);
            const RunOutcome r = run({mangled.string(), "-o", path("out.txt")});
            SCOPED_TRACE(attempt);
            // Only success or a failed run is allowed; a usage error, a crash or any other status
            // fails the test.
            ASSERT_TRUE(r.status == 0 || r.status == 1);
            if (r.status == 1) {
                EXPECT_EQ(r.err.rfind("dotframes: ", 0), 0u) << r.err;
            }
        }
    }
}

} // namespace
} // namespace dotframes::test
