// lumipane-play driving the built plug-in bundle: golden text frames for small
// songs in both message formats, and the error cases of the command line.

#include "PictureDecoding.h"
#include "PlayFixture.h"
#include "SmfImage.h"
#include "SongPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumipane::play {
namespace {

TEST_F(PlayEndToEnd, RFormatDotPageShowsThenTimesOut) {
    // The page arrives a sixteenth (0.125 s) in and stays the default 3.36 s.
    const std::string song = write("page.txt", hexLine(rolandPage(kHeart)));
    const Played played = play({"--at", "0.1,0.2,3.45,3.5", song});
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out, frame("0.100 s  bars", "001 Piano 1     ", kQuietBars) +
                              frame("0.200 s  page 1", "001 Piano 1     ", dots(kHeart)) +
                              frame("3.450 s  page 1", "001 Piano 1     ", dots(kHeart)) +
                              frame("3.500 s  bars", "001 Piano 1     ", kQuietBars));
    EXPECT_EQ(played.err, "");
}

TEST_F(PlayEndToEnd, YFormatBitmapAndTextNeedTheFormatCommand) {
    const std::string song = write("yamaha.syx", [] {
        Bytes bytes = yamahaBitmap(kChecker);
        const Bytes text = yamahaText("XG Display");
        bytes.insert(bytes.end(), text.begin(), text.end());
        return bytes;
    }());
    const Played yamaha = play({"--format", "y", "--at", "0.2,0.3,3.55,3.7", song});
    ASSERT_EQ(yamaha.status, 0) << yamaha.err;
    // The bitmap (at 0.125 s) and the text (at 0.25 s) each stay 3.36 s.
    EXPECT_EQ(yamaha.out, frame("0.200 s  page 1", "001 Piano 1     ", dots(kChecker)) +
                              frame("0.300 s  page 1", "   XG Display   ", dots(kChecker)) +
                              frame("3.550 s  bars", "   XG Display   ", kQuietBars) +
                              frame("3.700 s  bars", "001 Piano 1     ", kQuietBars));
    // In R-Format the same messages mean nothing.
    const Played roland = play({"--format", "r", "--at", "0.3", song});
    ASSERT_EQ(roland.status, 0) << roland.err;
    EXPECT_EQ(roland.out, frame("0.300 s  bars", "001 Piano 1     ", kQuietBars));
}

TEST_F(PlayEndToEnd, HeldTextReturnsToTheInstrumentLineFramesOnlyWhenChanged) {
    const std::string song = write("hello.txt", hexLine(rolandText("Hello")));
    const Played played = play({song});
    ASSERT_EQ(played.status, 0) << played.err;
    // Frames come every 33 ms; only changes are printed. The text, due at
    // 0.125 s, shows from the 0.132 s frame, centred with the larger margin
    // on the left, and is held 3.36 s.
    EXPECT_EQ(played.out, frame("0.000 s  bars", "001 Piano 1     ", kQuietBars) +
                              frame("0.132 s  bars", "      Hello     ", kQuietBars) +
                              frame("3.498 s  bars", "001 Piano 1     ", kQuietBars));
}

TEST_F(PlayEndToEnd, AFrameShowsNothingDueAfterItsTime) {
    // The text is due at 0.125 s (sample 5512); 0.120 s (sample 5292) lies in a
    // 512-sample block that reaches past it, yet the text has not arrived then.
    const std::string song = write("hello.txt", hexLine(rolandText("Hello")));
    const Played played = play({"--at", "0.120,0.126", song});
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out, frame("0.120 s  bars", "001 Piano 1     ", kQuietBars) +
                              frame("0.126 s  bars", "      Hello     ", kQuietBars));
}

TEST_F(PlayEndToEnd, ScrolledTextEndsOnTheProgramChangedDuringIt) {
    // Format 1 with a tempo map (twice as fast from 1 s on), program changes in
    // running status, and the text on a track of its own.
    const Bytes tempoTrack = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // 500000 us
                              0x87, 0x40, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}; // 250000 at 960
    const Bytes programTrack = {0x00, 0xC0, 0x05,                              // "006 E.Piano 2"
                                0x8F, 0x00, 0x09};      // tick 1920 (1.5 s): "010 Glockenspiel"
    Bytes textTrack = {0x83, 0x60, 0xF0};               // tick 480 (0.5 s)
    const Bytes text = rolandText("Welcome to LUMI!!"); // 17 characters: scrolls
    textTrack.push_back(uint8_t(text.size() - 1));
    textTrack.insert(textTrack.end(), text.begin() + 1, text.end());
    const std::string song =
        write("scroll.mid", makeSmf(1, 480, {tempoTrack, programTrack, textTrack}));

    const Played played = play({"--at", "0.4,0.8,2.0,10.2,14.0", song});
    ASSERT_EQ(played.status, 0) << played.err;
    // One character every 0.27 s from 0.5 s: window 5 at 2.0 s, where the
    // program change of 1.5 s (3 s without the tempo change) shows; the scroll stops on
    // the copy of the instrument line (window 35) and is held 3.36 s.
    EXPECT_EQ(played.out, frame("0.400 s  bars", "006 E.Piano 2   ", kQuietBars) +
                              frame("0.800 s  bars", "06 E.Piano 2   <", kQuietBars) +
                              frame("2.000 s  bars", "lockenspiel<Welc", kQuietBars) +
                              frame("10.200 s  bars", "010 Glockenspiel", kQuietBars) +
                              frame("14.000 s  bars", "010 Glockenspiel", kQuietBars));
}

TEST_F(PlayEndToEnd, LevelBarsRiseWithNotesAndFall) {
    const Bytes track = {
        0x00, 0xB2, 0x07, 0x00, // channel 3 volume 0: its bar never rises
        0x00, 0xB3, 0x0B, 0x40, // channel 4 expression 64
        0x00, 0xC0, 0x7F,       // program 128 on channel 1
        0x00, 0x90, 0x3C, 0x7F, // note-ons: channel 1 full velocity,
        0x00, 0x91, 0x3C, 0x40, // channel 2 half,
        0x00, 0x92, 0x3C, 0x7F, // channel 3 (silenced),
        0x00, 0x93, 0x3C, 0x7F, // channel 4 (expression 64)
        0x00, 0x9F, 0x3C, 0x00, // a note-on of velocity 0 is a note-off
    };
    const std::string song = write("levels.mid", makeSmf(0, 480, {track}));
    const Played played = play({"--at", "0.05,0.5,1.5", song});
    ASSERT_EQ(played.status, 0) << played.err;
    // Shown level = velocity x volume x expression / 127^2, falling to 0 in
    // 0.96 s; 15 cells for full scale. The half-velocity note is gone by 0.5 s.
    EXPECT_EQ(played.out,
              frame("0.050 s  bars", "128 Gun Shot    ", dots(barColumns({11, 5, 0, 5}))) +
                  frame("0.500 s  bars", "128 Gun Shot    ", dots(barColumns({5, 0, 0, 2}))) +
                  frame("1.500 s  bars", "128 Gun Shot    ", kQuietBars));
}

TEST_F(PlayEndToEnd, DeviceNumberSelectsTheMessagesTaken) {
    const std::string song = write("devices.txt", hexLine(rolandText("For 17", 0x10)) +
                                                      hexLine(rolandText("For 5", 0x04)));
    const Played five = play({"--device", "5", "--at", "0.2,0.3", song});
    ASSERT_EQ(five.status, 0) << five.err;
    EXPECT_EQ(five.out, frame("0.200 s  bars", "001 Piano 1     ", kQuietBars) +
                            frame("0.300 s  bars", "      For 5     ", kQuietBars));
    const Played any = play({"--device", "thru", "--at", "0.2", song});
    EXPECT_EQ(any.out, frame("0.200 s  bars", "     For 17     ", kQuietBars));
}

TEST_F(PlayEndToEnd, BusyMomentsAreNotCutShort) {
    // More SysEx events and bytes at one instant than one block's lists hold,
    // and one message larger than any block can carry: every message that fits
    // still arrives, in order, so the last text is the one shown.
    auto appendSysexEvent = [](Bytes& track, const Bytes& message) {
        size_t length = message.size() - 1;
        uint8_t groups[4];
        int count = 0;
        do {
            groups[count++] = uint8_t(length & 0x7F);
            length >>= 7;
        } while (length != 0);
        track.insert(track.end(), {0x00, 0xF0});
        while (count-- > 0)
            track.push_back(uint8_t(groups[count] | (count > 0 ? 0x80 : 0)));
        track.insert(track.end(), message.begin() + 1, message.end());
    };
    Bytes track;
    appendSysexEvent(track, rolandText(std::string(70000, 'X')));
    for (int i = 0; i < 1700; ++i)
        appendSysexEvent(track, rolandText("Busy moment number " + std::to_string(i) + " !!!!"));
    appendSysexEvent(track, rolandText("Final"));
    const std::string song = write("busy.mid", makeSmf(0, 480, {track}));
    const Played played = play({"--at", "0.1", song});
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out, frame("0.100 s  bars", "      Final     ", kQuietBars));
}

TEST_F(PlayEndToEnd, TerminalOutputAnimatesInPlace) {
    const std::string song = write("hello.txt", hexLine(rolandText("Hello")));
    PlayStreams streams;
    streams.out = std::tmpfile();
    streams.err = std::tmpfile();
    streams.outIsTerminal = true;
    streams.colorTerm = "truecolor";
    ASSERT_EQ(runPlayCommand({"--plugin", LUMIPANE_BUNDLE_PATH, "--fast", song}, "", streams), 0);
    const std::string out = drain(streams.out);
    drain(streams.err);
    // Cursor hidden while animating and shown again; every frame after the
    // first starts by moving up over the one before.
    EXPECT_EQ(out.rfind("\x1b[?25l", 0), 0u);
    EXPECT_EQ(out.substr(out.size() - 6), "\x1b[?25h");
    size_t frames = 0, moves = 0;
    for (size_t at = out.find(" s\x1b[K\n"); at != std::string::npos;
         at = out.find(" s\x1b[K\n", at + 1))
        ++frames;
    for (size_t at = out.find("\x1b[9A"); at != std::string::npos; at = out.find("\x1b[9A", at + 1))
        ++moves;
    // The text is held 3.36 s from 0.125 s: over a hundred 33 ms frames.
    EXPECT_GT(frames, 100u);
    EXPECT_EQ(moves, frames - 1);
    // The LCD colour (Orange, DB7123) draws the text line.
    EXPECT_NE(out.find("\x1b[38;2;219;113;35m"), std::string::npos);
    EXPECT_NE(out.find("      Hello     "), std::string::npos);
}

TEST_F(PlayEndToEnd, ErrorsNameTheFileAndTheReason) {
    const std::string text = write("notes.mid", std::string("these are not notes\n"));
    const std::string song = write("ok.txt", hexLine(rolandText("Hi")));
    const std::string missing = (dir_ / "missing.mid").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool withBundle;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"missing file", {missing}, true, 1, "lumipane-play: " + missing + ": no such file\n"},
        {"not MIDI",
         {text},
         true,
         1,
         "lumipane-play: " + text + ": not a Standard MIDI File (no MThd header at the start)\n"},
        {"directory",
         {dir_.string()},
         true,
         1,
         "lumipane-play: " + dir_.string() + ": is a folder, not a file\n"},
        {"Y-Format device 20",
         {"--format", "y", "--device", "20", song},
         true,
         1,
         "lumipane-play: --device: device 20 does not exist in Y-Format (1..16 or thru)\n"},
    };
    for (const Case& c : cases) {
        const Played played = play(c.args, c.withBundle);
        EXPECT_EQ(played.status, c.status) << c.what;
        EXPECT_EQ(played.err, c.err) << c.what;
        EXPECT_EQ(played.out, "") << c.what;
    }
}

// A Roland data set with a wrong checksum plays as it is (a module that checks it would
// not take it), and the file gets one line naming the first such message: by its line
// in a text file, by its song time in a MIDI or .syx file.
TEST_F(PlayEndToEnd, WrongChecksumsPlayAndAreNamed) {
    Bytes wrongText = rolandText("Wrong sum");
    const uint8_t right = wrongText[wrongText.size() - 2];
    wrongText[wrongText.size() - 2] = 0x00;
    const Bytes goodText = rolandText("Hi");
    std::vector<uint8_t> syx = goodText;
    for (int copy = 0; copy < 2; ++copy)
        syx.insert(syx.end(), wrongText.begin(), wrongText.end());
    // The messages a sixteenth apart, as dotreel writes them: 0.125 s, 0.25 s, 0.375 s.
    Bytes track;
    for (const Bytes* message :
         std::initializer_list<const Bytes*>{&goodText, &wrongText, &wrongText}) {
        track.insert(track.end(), {0x78, 0xF0, uint8_t(message->size() - 1)});
        track.insert(track.end(), message->begin() + 1, message->end());
    }
    char sums[32];
    std::snprintf(sums, sizeof sums, "checksum 00 instead of %02X", unsigned(right));
    const std::string said = std::string(sums) +
                             ", kept as written (a module that checks checksums ignores the "
                             "message); 1 more ";
    struct Case {
        std::string song;
        std::string err; // after the file's name
    };
    const Case cases[] = {
        {write("song.txt",
               "# a text\n" + hexLine(goodText) + hexLine(wrongText) + hexLine(wrongText)),
         "line 3: " + said + "line like it"},
        {write("song.syx", syx), "the message at 0.250 s: " + said + "message like it"},
        {write("song.mid", makeSmf(0, 480, {track})),
         "the message at 0.250 s: " + said + "message like it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.song);
        const Played played = play({c.song});
        EXPECT_EQ(played.status, 0);
        EXPECT_EQ(played.err, "lumipane-play: " + c.song + ": " + c.err + "\n");
        EXPECT_NE(played.out.find("[    Wrong sum   ]"), std::string::npos) << played.out;
    }
    const Played allRight = play({write("right.txt", hexLine(goodText))});
    EXPECT_EQ(allRight.status, 0);
    EXPECT_EQ(allRight.err, "");
}

TEST_F(PlayEndToEnd, BundlesThatCannotBeLoaded) {
    const std::string song = write("ok.txt", hexLine(rolandText("Hi")));
    const std::string fake = write("Fake.so", std::string("not a shared library"));
    for (const std::string& bundle : {(dir_ / "Nowhere.vst3").string(), fake}) {
        const Played played = play({"--plugin", bundle, song}, false);
        EXPECT_EQ(played.status, 1) << bundle;
        EXPECT_EQ(played.err.rfind("lumipane-play: " + bundle + ": cannot load the plug-in: ", 0),
                  0u)
            << played.err;
        EXPECT_EQ(std::count(played.err.begin(), played.err.end(), '\n'), 1) << played.err;
    }
    // No bundle given and none beside the program or in the folders of installed
    // plug-ins: the one line names every folder looked in.
    PlayStreams streams;
    streams.out = std::tmpfile();
    streams.err = std::tmpfile();
    const std::string installed = (dir_ / "installed").string();
    const std::string home = (dir_ / ".vst3").string();
    streams.pluginFolders = {installed, home, installed};
    EXPECT_EQ(runPlayCommand({song}, "/nonexistent/bin/lumipane-play", streams), 1);
    const std::string prefixLib = (std::filesystem::path("/nonexistent") / "lib" / "vst3").string();
    EXPECT_EQ(drain(streams.err), "lumipane-play: LUMIPANE.vst3: not found in /nonexistent, "
                                  "/nonexistent/bin, " +
                                      prefixLib + ", " + installed + ", " + home +
                                      " (give --plugin PATH)\n");
    std::fclose(streams.out);
}

TEST_F(PlayEndToEnd, FindsTheBundleInTheFirstFolderOfInstalledPlugInsThatHoldsIt) {
    // As `make install` into folders of one's own, or the setup program into a
    // VST 3 folder the user chose, leaves it: away from the program.
    const std::string song = write("ok.txt", hexLine(rolandText("Installed")));
    std::filesystem::create_directories(dir_ / "chosen");
    std::filesystem::copy(LUMIPANE_BUNDLE_PATH, dir_ / "chosen" / "LUMIPANE.vst3",
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(dir_ / "later" / "LUMIPANE.vst3");
    PlayStreams streams;
    streams.out = std::tmpfile();
    streams.err = std::tmpfile();
    streams.pluginFolders = {(dir_ / "empty").string(), (dir_ / "chosen").string(),
                             (dir_ / "later").string()};
    EXPECT_EQ(runPlayCommand({"--at", "0.2", song}, "/nonexistent/bin/lumipane-play", streams), 0);
    EXPECT_EQ(drain(streams.err), "");
    EXPECT_NE(drain(streams.out).find("Installed"), std::string::npos);
}

TEST_F(PlayEndToEnd, UsageErrorsAreOneLineThatPointsToHelp) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--format", "x", "song.mid"},
        {"--device", "0", "song.mid"},
        {"--device", "33", "song.mid"},
        {"--at", "1,,2", "song.mid"},
        {"--at", "-1", "song.mid"},
        {"--at"},
        {"--bogus", "song.mid"},
        {"a.mid", "b.mid"},
        {"--png", "d", "--gif", "f.gif", "song.mid"},
        {"--window", "--png", "d", "song.mid"},
        {"--gif", "", "song.mid"},
        {"--scale", "3", "--gif", "f.gif", "song.mid"},
        {"--scale", "2", "song.mid"},
        {"--force", "song.mid"},
        {"--from", "5", "--to", "4", "--gif", "f.gif", "song.mid"},
        {"--to", "x", "--gif", "f.gif", "song.mid"},
        {"--at", "1", "--gif", "f.gif", "song.mid"},
        {"--color", "Pink", "song.mid"},
        {"--color", "17", "song.mid"},
        {"--contrast", "0", "song.mid"},
        {"--layout", "bars", "song.mid"},
        {"--window=1", "song.mid"},
    };
    for (const auto& args : cases) {
        const Played played = play(args, false);
        EXPECT_EQ(played.status, 2);
        EXPECT_EQ(played.err.rfind("lumipane-play: ", 0), 0u) << played.err;
        EXPECT_EQ(std::count(played.err.begin(), played.err.end(), '\n'), 1) << played.err;
        EXPECT_NE(played.err.find("(lumipane-play --help shows how to use it)"), std::string::npos)
            << played.err;
    }
    // The bars are drawn by both layouts, which says why they name none.
    EXPECT_NE(play({"--layout", "bars", "song.mid"}, false)
                  .err.find("not 'bars' (both layouts show the level bars)"),
              std::string::npos);
    const Played help = play({"--help"}, false);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: lumipane-play", 0), 0u);
}

// The editor's pictures: the bundle's own editor drawn off-screen.

double luminance(uint32_t rgb) {
    return 0.299 * (rgb >> 16 & 0xFF) + 0.587 * (rgb >> 8 & 0xFF) + 0.114 * (rgb & 0xFF);
}

// Centre of a dot in "Dot Matrix" (layout 1) or "Dot Matrix + Text" (layout 2).
std::pair<double, double> dotCentre(int layout, int row, int column) {
    const double x = 16 + column * 28 + 14;
    return {x, layout == 1 ? 32 + row * 15 + 7 : 32 + 48 + row * 12 + 6};
}

// Every dot of `rows` probed at its centre: lit dots are much darker than the
// brightest dot centre, which is an unlit one in every pattern used here.
void expectDots(const Picture& picture, int layout, const Rows& rows, int scale = 1) {
    ASSERT_EQ(picture.width, 480 * scale);
    ASSERT_EQ(picture.height, 288 * scale);
    auto centre = [&](int row, int column) {
        const auto [x, y] = dotCentre(layout, row, column);
        return luminance(picture.at(x * scale, y * scale));
    };
    double unlit = 0;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            unlit = std::max(unlit, centre(row, column));
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            EXPECT_EQ(centre(row, column) < 0.7 * unlit, rows[size_t(row)][size_t(column)] == '#')
                << "row " << row << " column " << column;
}

TEST_F(PlayEndToEnd, PngShowsTheDotPageAsTheEditorDrawsIt) {
    const std::string song = write("page.txt", hexLine(rolandPage(kHeart)));
    const auto out = dir_ / "frames";
    std::filesystem::create_directories(out);
    Played played = play({"--png", out.string(), "--at", "0.05,0.5", song});
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"frame-00001-00000.050s.png",
                                                      "frame-00002-00000.500s.png"}));
    expectDots(readPng((out / "frame-00002-00000.500s.png").string()), 1, kHeart);

    // The other layout, doubled, in green: settings sent as the editor's commands.
    const auto green = dir_ / "green";
    std::filesystem::create_directories(green);
    played = play({"--png", green.string(), "--at", "0.5", "--layout", "text", "--color", "green",
                   "--scale", "2", song});
    ASSERT_EQ(played.status, 0) << played.err;
    const Picture picture = readPng((green / "frame-00001-00000.500s.png").string());
    expectDots(picture, 2, kHeart, 2);
    const uint32_t backlight = picture.at(2 * 6, 2 * 280);
    EXPECT_GT(backlight >> 8 & 0xFF, backlight >> 16 & 0xFF) << std::hex << backlight;
}

TEST_F(PlayEndToEnd, PngFramesFollowTheChangesOfTheDisplay) {
    // The page shows, then the bars come back: a handful of pictures, not one per tick.
    const std::string song = write("page.txt", hexLine(rolandPage(kHeart)));
    const auto out = dir_ / "frames";
    std::filesystem::create_directories(out);
    const Played played = play({"--png", out.string(), song});
    ASSERT_EQ(played.status, 0) << played.err;
    const std::vector<std::string> names = filesIn(out);
    ASSERT_GE(names.size(), 3u);
    EXPECT_LT(names.size(), 10u);
    for (const std::string& name : names)
        EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
}

TEST_F(PlayEndToEnd, PicturesAreNotWrittenOverUnlessForced) {
    const std::string song = write("page.txt", hexLine(rolandPage(kHeart)));
    const auto out = dir_ / "frames";
    std::filesystem::create_directories(out);
    const std::string existing = (out / "frame-00001-00000.500s.png").string();
    write("frames/frame-00001-00000.500s.png", std::string("keep me"));
    Played played = play({"--png", out.string(), "--at", "0.5", song});
    EXPECT_EQ(played.status, 1);
    EXPECT_NE(played.err.find("--force"), std::string::npos) << played.err;
    EXPECT_EQ(std::filesystem::file_size(existing), 7u);
    EXPECT_EQ(filesIn(out).size(), 1u);
    played = play({"--png", out.string(), "--at", "0.5", "--force", song});
    ASSERT_EQ(played.status, 0) << played.err;
    expectDots(readPng(existing), 1, kHeart);

    const std::string gif = write("movie.gif", std::string("keep me too"));
    played = play({"--gif", gif, song});
    EXPECT_EQ(played.status, 1);
    EXPECT_EQ(std::filesystem::file_size(gif), 11u);
    played = play({"--gif", gif, "--force", song});
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_GT(std::filesystem::file_size(gif), 11u);
}

TEST_F(PlayEndToEnd, FailedPicturesLeaveNoFiles) {
    const std::string song = write("page.txt", hexLine(rolandPage(kHeart)));
    const auto before = filesIn(dir_);
    // No such directory; a file where a directory is wanted; a song that ends first.
    EXPECT_EQ(play({"--gif", (dir_ / "no" / "movie.gif").string(), song}).status, 1);
    EXPECT_EQ(play({"--png", song, song}).status, 1);
    const Played late = play({"--gif", (dir_ / "late.gif").string(), "--from", "500", song});
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.err.find("--from"), std::string::npos) << late.err;
    EXPECT_EQ(filesIn(dir_), before);
}

// A GIF read back and shown as a viewer shows it: each image drawn over
// the picture at its own rectangle, its transparent index leaving what is there, and
// after its delay disposed of as its control block says.
struct GifFrame {
    int64_t startCs = 0; // hundredths from the start of the animation
    int delayCs = 0;
    const Picture& picture;
};

// Calls `each` for every frame in order; false when the file cannot be read.
bool forEachGifFrame(const std::string& path, const std::function<void(const GifFrame&)>& each) {
    GifFile gif;
    if (!decodeGif(path, gif))
        return false;
    Picture picture;
    picture.width = gif.width;
    picture.height = gif.height;
    const uint32_t background =
        size_t(gif.background) < gif.palette.size() ? gif.palette[size_t(gif.background)] : 0;
    picture.rgb.assign(size_t(picture.width) * size_t(picture.height), background);
    int64_t startCs = 0;
    for (const GifImage& d : gif.images) {
        const std::vector<uint32_t>& palette = d.localPalette ? d.palette : gif.palette;
        if (d.left < 0 || d.top < 0 || d.left + d.width > picture.width ||
            d.top + d.height > picture.height)
            return false;
        const std::vector<uint32_t> before =
            d.disposal == 3 ? picture.rgb : std::vector<uint32_t>{};
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                const int index = d.indices[size_t(y) * size_t(d.width) + size_t(x)];
                if (index == d.transparent)
                    continue;
                if (size_t(index) >= palette.size())
                    return false;
                picture.rgb[size_t(d.top + y) * size_t(picture.width) + size_t(d.left + x)] =
                    palette[size_t(index)];
            }
        each(GifFrame{startCs, d.delayCs, picture});
        startCs += d.delayCs;
        if (d.disposal == 3)
            picture.rgb = before;
        else if (d.disposal == 2)
            for (int y = 0; y < d.height; ++y)
                std::fill_n(
                    &picture.rgb[size_t(d.top + y) * size_t(picture.width) + size_t(d.left)],
                    d.width, background);
    }
    return true;
}

struct GifReading {
    int frames = 0;
    int64_t delaySum = 0; // hundredths
    std::vector<std::pair<int64_t, Picture>> kept;
    // The picture shown at `centiseconds`, if it was asked to be kept.
    Picture at(int64_t centiseconds) const {
        for (const auto& [time, picture] : kept)
            if (time == centiseconds)
                return picture;
        return {};
    }
};

// Reads the GIF, keeping the pictures shown at the times `keepCs`.
GifReading readGif(const std::string& path, const std::vector<int64_t>& keepCs) {
    GifReading reading;
    const bool read = forEachGifFrame(path, [&](const GifFrame& frame) {
        ++reading.frames;
        reading.delaySum += frame.delayCs;
        for (int64_t cs : keepCs)
            if (frame.startCs <= cs && cs < frame.startCs + frame.delayCs)
                reading.kept.push_back({cs, frame.picture});
    });
    if (!read)
        ADD_FAILURE() << "unreadable GIF " << path;
    return reading;
}

TEST_F(PlayEndToEnd, PathsBeyondAsciiWork) {
    // Every path is UTF-8 on every system: the song, the pictures' folder, the GIF.
    auto utf8 = [](const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    };
    const auto folder = dir_ / std::filesystem::path(u8"Bilder \u00e9t\u00e9 \u65e5\u672c");
    std::filesystem::create_directories(folder);
    const auto song = folder / std::filesystem::path(u8"Lied \u00fc.txt");
    std::ofstream(song, std::ios::binary) << hexLine(rolandPage(kHeart));
    Played played = play({"--png", utf8(folder), "--at", "0.5", utf8(song)});
    ASSERT_EQ(played.status, 0) << played.err;
    expectDots(readPng(utf8(folder / "frame-00001-00000.500s.png")), 1, kHeart);
    const auto gif = folder / std::filesystem::path(u8"Film \u00df.gif");
    played = play({"--gif", utf8(gif), "--to", "1", utf8(song)});
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(readGif(utf8(gif), {50}).delaySum, 100);
    // A missing song is named as given.
    const std::string missing = utf8(folder / std::filesystem::path(u8"fehlt \u00fc.mid"));
    played = play({missing});
    EXPECT_EQ(played.err, "lumipane-play: " + missing + ": no such file\n");
}

TEST_F(PlayEndToEnd, GifFollowsTheSongClockWithTheEditorsPictures) {
    // Heart at 0.125 s, checker a sixteenth (0.125 s) later.
    const std::string lines = hexLine(rolandPage(kHeart)) + hexLine(rolandPage(kChecker));
    const std::string song = write("pages.txt", lines);
    const std::string gif = (dir_ / "pages.gif").string();
    const Played played = play({"--gif", gif, "--to", "2", song});
    ASSERT_EQ(played.status, 0) << played.err;
    const GifReading reading = readGif(gif, {20, 150});
    // A few pictures (start, heart, checker), lasting exactly the two seconds asked.
    EXPECT_GE(reading.frames, 3);
    EXPECT_LT(reading.frames, 20);
    EXPECT_EQ(reading.delaySum, 200);
    expectDots(reading.at(20), 1, kHeart);
    expectDots(reading.at(150), 1, kChecker);
    EXPECT_EQ(filesIn(dir_).size(), 2u); // the song and the GIF, nothing partial
}

TEST_F(PlayEndToEnd, GifOfAWholeSongLastsAsLongAsItsDisplay) {
    const std::string song = write("page.txt", hexLine(rolandPage(kHeart)));
    const std::string gif = (dir_ / "page.gif").string();
    // The page shows 3.36 s from 0.125 s; the display is then at rest, a tick later.
    const Played played = play({"--gif", gif, "--scale", "2", song});
    ASSERT_EQ(played.status, 0) << played.err;
    const GifReading reading = readGif(gif, {100});
    EXPECT_NEAR(double(reading.delaySum), 350.0, 3.4);
    expectDots(reading.at(100), 1, kHeart, 2);
}

// Song time in milliseconds from a PNG name, frame-NNNNN-SSSSS.MMMs.png.
int64_t pngMillis(const std::string& name) {
    long long number = 0, seconds = 0, millis = 0;
    if (std::sscanf(name.c_str(), "frame-%lld-%lld.%llds.png", &number, &seconds, &millis) != 3)
        return -1;
    return seconds * 1000 + millis;
}

// How far a GIF may draw a pixel from the editor's colour, in any channel: the
// frames that change pixels of more colours than a GIF frame holds (the first, a new
// screen) merge the glass's nearly equal shades.
constexpr int kMergedShadeError = 4;

int channelDistance(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift : {16, 8, 0})
        largest = std::max(largest, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return largest;
}

// The pixels of `drawn` farther than kMergedShadeError from `expected`, naming the first
// and the largest distance; empty when there is none.
std::string shadeErrors(const Picture& drawn, const Picture& expected) {
    if (drawn.width != expected.width || drawn.height != expected.height)
        return "the pictures differ in size";
    size_t wrong = 0;
    size_t first = 0;
    int largest = 0;
    for (size_t p = 0; p < expected.rgb.size(); ++p) {
        const int distance = channelDistance(drawn.rgb[p], expected.rgb[p]);
        largest = std::max(largest, distance);
        if (distance > kMergedShadeError && wrong++ == 0)
            first = p;
    }
    if (wrong == 0)
        return {};
    char text[160];
    std::snprintf(text, sizeof text,
                  "%zu pixels off, the first at x %zu y %zu (%06X for %06X), up to %d apart", wrong,
                  first % size_t(expected.width), first / size_t(expected.width),
                  unsigned(drawn.rgb[first]), unsigned(expected.rgb[first]), largest);
    return text;
}

TEST_F(PlayEndToEnd, EveryGifFrameIsTheEditorsPictureAtItsSongTime) {
    // Pages that change the whole matrix, a third of it, or nothing; a text that
    // scrolls; the bars when the last page times out.
    std::string lines = hexLine(rolandPage(kHeart)) + hexLine(rolandPage(kChecker));
    for (int step = 0; step < 4; ++step)
        lines += hexLine(rolandPage(band(step)));
    lines += hexLine(rolandPage(band(3))) + hexLine(rolandText("Welcome to LUMI!!"));
    const std::string song = write("pages.txt", lines);
    struct Case {
        std::vector<std::string> options;
        int64_t toMillis; // -1: to the end of the song
    };
    const std::vector<Case> cases = {
        {{}, -1},
        {{"--scale", "2", "--layout", "text", "--color", "green", "--to", "2.5"}, 2500},
        {{"--from", "0.3", "--to", "0.95", "--contrast", "5"}, 950},
    };
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseNumber));
        const auto pngs = dir_ / ("frames" + std::to_string(caseNumber));
        const std::string gif = (dir_ / ("movie" + std::to_string(caseNumber) + ".gif")).string();
        ++caseNumber;
        std::filesystem::create_directories(pngs);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--png", pngs.string(), song});
        Played played = play(args);
        ASSERT_EQ(played.status, 0) << played.err;
        args = c.options;
        args.insert(args.end(), {"--gif", gif, song});
        played = play(args);
        ASSERT_EQ(played.status, 0) << played.err;

        // The editor's pictures, one per change of the display, with their song times.
        const std::vector<std::string> names = filesIn(pngs);
        ASSERT_GE(names.size(), 4u);
        std::vector<int64_t> millis;
        for (const std::string& name : names)
            millis.push_back(pngMillis(name));
        size_t index = 0;
        int64_t endCs = 0;
        const bool read = forEachGifFrame(gif, [&](const GifFrame& frame) {
            endCs = frame.startCs + frame.delayCs;
            if (index >= names.size()) {
                ++index;
                return;
            }
            // Each frame starts within half a hundredth of its song time: no drift.
            EXPECT_LE(std::abs(frame.startCs * 10 - (millis[index] - millis[0])), 5)
                << names[index];
            EXPECT_GT(frame.delayCs, 0) << names[index];
            const Picture expected = readPng((pngs / names[index]).string());
            EXPECT_EQ(shadeErrors(frame.picture, expected), "") << names[index];
            ++index;
        });
        ASSERT_TRUE(read) << gif;
        EXPECT_EQ(index, names.size());
        // The last picture lasts to the cut.
        if (c.toMillis >= 0) {
            EXPECT_LE(std::abs(endCs * 10 - (c.toMillis - millis[0])), 5);
        }
    }
}

// A song of `minutes` as a GS song's display goes: notes on all parts that move the
// level bars, program changes that the text line names, lyrics and dot pages; the
// backlight and contrast never change. One tick is a millisecond.
Bytes longSong(int minutes) {
    std::vector<std::pair<int, Bytes>> events;
    const int endMillis = minutes * 60000;
    for (int i = 0, at = 500; at < endMillis; ++i, at += 125) {
        const uint8_t channel = uint8_t(i % 16);
        const uint8_t note = uint8_t(48 + i % 24);
        events.push_back({at, {uint8_t(0x90 | channel), note, uint8_t(30 + i * 37 % 97)}});
        events.push_back({at + 200, {uint8_t(0x80 | channel), note, 0}});
        if (i % 40 == 0)
            events.push_back({at, {0xC0, uint8_t(i / 40 % 128)}});
        if (i % 60 == 10)
            events.push_back({at, rolandText("Lyric line " + std::to_string(i / 60 % 1000))});
        if (i % 90 == 45)
            events.push_back({at, rolandPage(i / 90 % 2 ? kHeart : band(i / 90))});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Bytes track;
    int now = 0;
    for (const auto& [millis, message] : events) {
        uint8_t length[5];
        int count = 0;
        for (uint32_t delta = uint32_t(millis - now); count == 0 || delta != 0; delta >>= 7)
            length[count++] = uint8_t(delta & 0x7F);
        while (count-- > 0)
            track.push_back(uint8_t(length[count] | (count > 0 ? 0x80 : 0)));
        now = millis;
        if (message[0] == 0xF0) {
            track.push_back(0xF0);
            track.push_back(uint8_t(message.size() - 1)); // every message here is short
            track.insert(track.end(), message.begin() + 1, message.end());
        } else {
            track.insert(track.end(), message.begin(), message.end());
        }
    }
    return makeSmf(0, 500, {track});
}

// However long the song, the GIF shows the colours of the editor's own pictures: a
// palette that only the first colours seen could fill drew the lit dots of a whole
// song in the frame's greys.
TEST_F(PlayEndToEnd, ALongSongsGifShowsTheEditorsColours) {
    const std::string song = write("long.mid", longSong(3));
    const std::string gif = (dir_ / "long.gif").string();
    Played played = play({"--gif", gif, song});
    ASSERT_EQ(played.status, 0) << played.err;
    // Ticks of the display, where the GIF's frames start (in hundredths, rounded).
    std::string at;
    std::vector<int64_t> keepCs;
    for (int64_t tick : {61, 1373, 2732, 3988, 5303}) {
        const int64_t millis = tick * kFramePeriodMillis;
        if (!at.empty())
            at += ',';
        at += std::to_string(double(millis) / 1000);
        keepCs.push_back((millis + 5) / 10);
    }
    const auto pngs = dir_ / "frames";
    played = play({"--png", pngs.string(), "--at", at, song});
    ASSERT_EQ(played.status, 0) << played.err;
    const std::vector<std::string> names = filesIn(pngs);
    ASSERT_EQ(names.size(), keepCs.size());
    // The GIF starts at the song's first picture, at 0 s.
    const GifReading reading = readGif(gif, keepCs);
    for (size_t i = 0; i < keepCs.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const Picture expected = readPng((pngs / names[i]).string());
        const Picture drawn = reading.at(keepCs[i]);
        ASSERT_FALSE(drawn.rgb.empty());
        EXPECT_EQ(shadeErrors(drawn, expected), "");
    }
}

} // namespace
} // namespace lumipane::play
