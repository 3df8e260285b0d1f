// Reading song files into time-ordered events at exact sample positions.

#include "SmfImage.h"
#include "SmfReader.h"
#include "SongFile.h"
#include "SongTiming.h"
#include "SysexFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace lumipane::play {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes sysexOf(const Song& song, const SongEvent& event) {
    return Bytes(song.sysexBytes.begin() + event.sysexOffset,
                 song.sysexBytes.begin() + event.sysexOffset + event.sysexSize);
}

TEST(SongTiming, TicksBecomeExactSamplesAcrossTempoChanges) {
    SongTiming timing;
    ASSERT_TRUE(timingFromDivision(480, timing));
    timing.tempos = {{960, 250000}, {1920, 1000000}}; // 240 then 60 beats per minute
    prepareTiming(timing);
    struct Case {
        int64_t tick;
        int64_t sample;
    };
    const Case cases[] = {
        {0, 0},
        {120, 5512},           // 0.125 s: 5512.5 rounds down
        {960, 44100},          // 1 s at the default tempo
        {1440, 44100 + 11025}, // half a quarter at 0.25 s per quarter
        {1920, 66150},         // 1.5 s
        {2400, 66150 + 44100}, // one quarter at 1 s
    };
    for (const Case& c : cases)
        EXPECT_EQ(tickToSample(timing, c.tick, kSampleRate), c.sample) << "tick " << c.tick;
}

TEST(SongTiming, LongSongsDoNotDrift) {
    SongTiming timing;
    ASSERT_TRUE(timingFromDivision(480, timing));
    prepareTiming(timing);
    // Ten minutes at 120 beats per minute is 1200 quarters.
    EXPECT_EQ(tickToSample(timing, 1200 * 480, kSampleRate), 600 * kSampleRate);
}

TEST(SongTiming, TimeCodeDivisions) {
    struct Case {
        int division;
        int64_t tick;
        int64_t sample;
    };
    const Case cases[] = {
        {0xE728, 1000, 44100}, // 25 frames x 40 ticks: 1000 ticks per second
        {0xE350, 2400, 44144}, // 29.97 frames x 80 ticks: 2400 ticks = 1.001 s
        {0xE804, 96, 44100},   // 24 frames x 4 ticks
    };
    for (const Case& c : cases) {
        SongTiming timing;
        ASSERT_TRUE(timingFromDivision(c.division, timing)) << std::hex << c.division;
        prepareTiming(timing);
        EXPECT_EQ(tickToSample(timing, c.tick, kSampleRate), c.sample) << std::hex << c.division;
    }
    SongTiming timing;
    EXPECT_FALSE(timingFromDivision(0, timing));
    EXPECT_FALSE(timingFromDivision(0xE700, timing)); // no ticks per frame
    EXPECT_FALSE(timingFromDivision(0xEC10, timing)); // 20 frames per second is no SMPTE rate
}

TEST(SmfReader, FormatOneWithTempoMapAndRunningStatus) {
    // Track 1 holds the tempo map; track 2 the channel events, partly in running status.
    const Bytes tempoTrack = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 500000 us
                              0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}; // 250000 us at 96
    const Bytes eventTrack = {
        0x30, 0x92, 0x3C, 0x64, // tick 48: note-on ch 3
        0x30, 0x40, 0x20,       // tick 96: running status note-on
        0x00, 0x40, 0x00,       // tick 96: velocity 0 is a note-off
        0x30, 0xB1, 0x07, 0x50, // tick 144: CC 7 on ch 2
        0x00, 0x0B, 0x28,       // running status CC 11
        0x30, 0xC5, 0x13,       // tick 192: program 19 on ch 6
    };
    const SongLoad load = readMidiFile(makeSmf(1, 96, {tempoTrack, eventTrack}));
    ASSERT_TRUE(load.ok()) << load.error;
    const auto& events = load.song.events;
    ASSERT_EQ(events.size(), 5u);
    struct Expected {
        int64_t sample;
        SongEventKind kind;
        int channel, number, value;
    };
    const Expected expected[] = {
        {11025, SongEventKind::NoteOn, 2, 0x3C, 0x64},
        {22050, SongEventKind::NoteOn, 2, 0x40, 0x20},
        {22050 + 5512, SongEventKind::Controller, 1, 7, 0x50}, // half a quarter at 0.25 s
        {22050 + 5512, SongEventKind::Controller, 1, 11, 0x28},
        {33075, SongEventKind::ProgramChange, 5, 0, 0x13},
    };
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].sample, expected[i].sample);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        EXPECT_EQ(events[i].channel, expected[i].channel);
        EXPECT_EQ(events[i].number, expected[i].number);
        EXPECT_EQ(events[i].value, expected[i].value);
    }
    EXPECT_EQ(load.song.endSample, 33075);
}

TEST(SmfReader, SysexInPlainAndEscapedForms) {
    const Bytes track = {
        // Plain F0 event.
        0x00,
        0xF0,
        0x05,
        0x7E,
        0x7F,
        0x09,
        0x01,
        0xF7,
        // A whole message sent as an F7 escape.
        0x60,
        0xF7,
        0x06,
        0xF0,
        0x7E,
        0x7F,
        0x09,
        0x01,
        0xF7,
        // A message split in packets: F0 part, then an F7 continuation with the end.
        0x60,
        0xF0,
        0x03,
        0x41,
        0x10,
        0x45,
        0x60,
        0xF7,
        0x02,
        0x12,
        0xF7,
        // Escaped bytes that are no SysEx (song select) are not a message.
        0x00,
        0xF7,
        0x02,
        0xF3,
        0x01,
        // An unfinished message at the end of the track is dropped.
        0x60,
        0xF0,
        0x02,
        0x41,
        0x10,
    };
    const SongLoad load = readMidiFile(makeSmf(0, 96, {track}));
    ASSERT_TRUE(load.ok()) << load.error;
    const Song& song = load.song;
    ASSERT_EQ(song.events.size(), 3u);
    EXPECT_EQ(sysexOf(song, song.events[0]), (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(song.events[0].sample, 0);
    EXPECT_EQ(sysexOf(song, song.events[1]), (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(song.events[1].sample, 22050);
    // The split message is complete, and due, when its last packet arrives.
    EXPECT_EQ(sysexOf(song, song.events[2]), (Bytes{0xF0, 0x41, 0x10, 0x45, 0x12, 0xF7}));
    EXPECT_EQ(song.events[2].sample, 66150);
    for (const SongEvent& event : song.events)
        EXPECT_EQ(event.kind, SongEventKind::SysEx);
}

TEST(SmfReader, TracksMergeInTimeOrderKeepingTrackOrderAtEqualTimes) {
    const Bytes first = {0x60, 0x90, 0x3C, 0x40, 0x00, 0xC0, 0x01};
    const Bytes second = {0x30, 0x91, 0x3C, 0x40, 0x30, 0xC1, 0x02};
    const SongLoad load = readMidiFile(makeSmf(1, 96, {first, second}));
    ASSERT_TRUE(load.ok()) << load.error;
    const auto& events = load.song.events;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].channel, 1); // tick 48
    EXPECT_EQ(events[1].channel, 0); // tick 96, first track first
    EXPECT_EQ(events[1].kind, SongEventKind::NoteOn);
    EXPECT_EQ(events[2].channel, 0);
    EXPECT_EQ(events[3].channel, 1);
}

// A note 24932237943583 ticks in at one tick per quarter and 0xFFFFFF
// microseconds per quarter, reached through the longest delta times the format
// allows (each on an empty text event).
Bytes beyondAnySampleCount() {
    constexpr uint32_t kLongestDelta = 0x0FFFFFFF;
    constexpr int64_t kTick = 24932237943583;
    Bytes track = {0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF};
    const auto addDelta = [&](uint32_t delta) {
        track.insert(track.end(),
                     {uint8_t(0x80 | (delta >> 21 & 0x7F)), uint8_t(0x80 | (delta >> 14 & 0x7F)),
                      uint8_t(0x80 | (delta >> 7 & 0x7F)), uint8_t(delta & 0x7F)});
    };
    for (int64_t i = 0; i < kTick / kLongestDelta; ++i) {
        addDelta(kLongestDelta);
        track.insert(track.end(), {0xFF, 0x01, 0x00});
    }
    addDelta(uint32_t(kTick % kLongestDelta));
    track.insert(track.end(), {0x90, 0x3C, 0x40});
    return makeSmf(0, 1, {track});
}

TEST(SmfReader, RefusesWhatItCannotPlay) {
    Bytes truncated = makeSmf(0, 96, {{0x00, 0x90, 0x3C, 0x40, 0x60, 0xF0, 0x05, 0x7E, 0x7F}});
    truncated.resize(truncated.size() - 6);
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    };
    const Case cases[] = {
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a Standard MIDI File"},
        {"empty", Bytes{}, "not a Standard MIDI File"},
        {"truncated", truncated, "damaged Standard MIDI File"},
        {"format 2", makeSmf(2, 96, {{0x00, 0x90, 0x3C, 0x40}}), "format 2 is not supported"},
        {"no time base", makeSmf(0, 0, {{0x00, 0x90, 0x3C, 0x40}}), "time division"},
        // A note two days in (2^25 - 1 ticks at 96 per quarter, 120 per minute).
        {"too long", makeSmf(0, 96, {{0x8F, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40}}),
         "longer than 24 hours"},
        // At one tick per quarter and the slowest tempo a tick is 739875.18
        // samples: this note's sample count passes 2^64 by only 107269, so a
        // wrapped conversion would play it within seconds.
        {"time beyond any sample count", beyondAnySampleCount(), "longer than 24 hours"},
    };
    for (const Case& c : cases) {
        const SongLoad load = readMidiFile(c.file);
        EXPECT_FALSE(load.ok()) << c.name;
        EXPECT_NE(load.error.find(c.reason), std::string::npos) << c.name << ": " << load.error;
    }
}

// A chunk as it stands in the file: type, 32-bit length, body.
Bytes chunk(const char* type, const Bytes& body) {
    const size_t length = body.size();
    Bytes bytes(type, type + 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(length >> shift));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// An MThd chunk for 96 ticks per quarter.
Bytes header(int trackCount, Bytes extra = {}) {
    Bytes fields = {0x00, 0x01, 0x00, uint8_t(trackCount), 0x00, 0x60};
    fields.insert(fields.end(), extra.begin(), extra.end());
    return chunk("MThd", fields);
}

TEST(SmfReader, ChunkLayoutsOfValidFiles) {
    // One note at tick 96 (22050 samples), the track ending at tick 192.
    const Bytes note = {0x60, 0x90, 0x3C, 0x40, 0x60, 0xFF, 0x2F, 0x00};
    const Bytes noteWithoutEnd = {0x60, 0x90, 0x3C, 0x40, 0x60, 0xB0, 0x7B, 0x00};
    const Bytes other = {0x00, 0x91, 0x3E, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    struct Case {
        const char* name;
        Bytes file;
        size_t eventCount;
    };
    const Case cases[] = {
        {"plain", join({header(1), chunk("MTrk", note)}), 1},
        {"longer header", join({header(1, {0x12, 0x34, 0x56}), chunk("MTrk", note)}), 1},
        {"unknown chunks skipped",
         join({header(2), chunk("XFIH", {0x4D, 0x54, 0x72, 0x6B}), chunk("MTrk", note),
               chunk("MThd", {}), chunk("MTrk", other)}),
         2},
        {"tracks past the header's count ignored",
         join({header(1), chunk("MTrk", note), chunk("MTrk", other), Bytes{0x00, 0x01}}), 1},
        {"bytes after the end of track ignored",
         join({header(1), chunk("MTrk", join({note, {0x00, 0x91, 0x3E, 0x40, 0x00, 0x00}}))}), 1},
        // The track ends with its last event instead: a controller at tick 192.
        {"no end-of-track event", join({header(1), chunk("MTrk", noteWithoutEnd)}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SongLoad load = readMidiFile(c.file);
        ASSERT_TRUE(load.ok()) << load.error;
        ASSERT_EQ(load.song.events.size(), c.eventCount);
        const auto noteAt96 = std::find_if(
            load.song.events.begin(), load.song.events.end(), [](const SongEvent& event) {
                return event.kind == SongEventKind::NoteOn && event.channel == 0;
            });
        ASSERT_NE(noteAt96, load.song.events.end());
        EXPECT_EQ(noteAt96->sample, 22050);
        EXPECT_EQ(noteAt96->number, 0x3C);
        EXPECT_EQ(load.song.endSample, 44100);
    }
}

TEST(SmfReader, PendingSysexEndsWithItsTrackAndTheLongestTrackSetsTheEnd) {
    // An empty sequence-number event first (valid, and once fatal to the old
    // reader), then a message left unfinished when the track ends at tick 96.
    const Bytes first = {0x00, 0xFF, 0x00, 0x00, 0x00, 0xF0, 0x02,
                         0x41, 0x10, 0x60, 0xFF, 0x2F, 0x00};
    // The next track's F7 packet is no continuation and no message of its own;
    // its end at tick 384 is the song's.
    const Bytes second = {0x00, 0xF7, 0x02, 0x12, 0xF7, 0x10, 0xF7, 0x03,
                          0xF0, 0x43, 0xF7, 0x82, 0x70, 0xFF, 0x2F, 0x00};
    const SongLoad load =
        readMidiFile(join({header(2), chunk("MTrk", first), chunk("MTrk", second)}));
    ASSERT_TRUE(load.ok()) << load.error;
    const Song& song = load.song;
    ASSERT_EQ(song.events.size(), 1u);
    EXPECT_EQ(sysexOf(song, song.events[0]), (Bytes{0xF0, 0x43, 0xF7}));
    EXPECT_EQ(song.events[0].sample, 3675); // tick 16 at 96 per quarter, 120 per minute
    EXPECT_EQ(song.endSample, 88200);
}

TEST(SmfReader, TimeCodeFilesIgnoreTempoEvents) {
    // 25 frames of 40 ticks: 1000 ticks a second, whatever the tempo events say.
    const SongLoad load = readMidiFile(makeSmf(
        0, 0xE728, {{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x87, 0x68, 0x90, 0x3C, 0x40}}));
    ASSERT_TRUE(load.ok()) << load.error;
    ASSERT_EQ(load.song.events.size(), 1u);
    EXPECT_EQ(load.song.events[0].sample, 44100); // tick 1000
}

TEST(SmfReader, DamagedFilesAreRefusedWithTheirReason) {
    const auto track = [](const Bytes& events) { return join({header(1), chunk("MTrk", events)}); };
    const Bytes note = {0x00, 0x90, 0x3C, 0x40};
    Bytes trackTooLong = track(note);
    trackTooLong[21] = 5; // the track says 5 bytes, 4 follow
    struct Case {
        const char* name;
        Bytes file;
        const char* error;
    };
    const Case cases[] = {
        {"no header", Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 0},
         "not a Standard MIDI File (no MThd header at the start)"},
        {"header cut short", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0},
         "not a Standard MIDI File (the header is cut short)"},
        {"header of four bytes",
         join({chunk("MThd", {0x00, 0x00, 0x00, 0x01}), Bytes{0x00, 0x60}, chunk("MTrk", note)}),
         "damaged Standard MIDI File (a header shorter than six bytes)"},
        {"header past the file", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 0x20, 0, 0, 0, 1, 0, 0x60},
         "damaged Standard MIDI File (the header runs past the end of the file)"},
        {"no tracks", header(0), "damaged Standard MIDI File (no tracks)"},
        {"missing track", join({header(2), chunk("MTrk", note)}),
         "damaged Standard MIDI File (fewer tracks than the header says)"},
        {"chunk header cut", join({header(2), chunk("MTrk", note), Bytes{'M', 'T', 'r', 'k'}}),
         "damaged Standard MIDI File (a chunk header runs past the end of the file)"},
        {"track past the file", trackTooLong,
         "damaged Standard MIDI File (a track runs past the end of the file)"},
        {"unknown chunk past the file",
         join({header(1), Bytes{'X', 'F', 'I', 'H', 0x7F, 0xFF, 0xFF, 0xFF, 0x00}}),
         "damaged Standard MIDI File (a chunk runs past the end of the file)"},
        // Read through the old library, this crashed the player.
        {"tempo without its bytes", track({0x00, 0xFF, 0x51, 0x00}),
         "damaged Standard MIDI File (a meta event shorter than its type needs)"},
        {"time signature cut short", track({0x00, 0xFF, 0x58, 0x02, 0x04, 0x02}),
         "damaged Standard MIDI File (a meta event shorter than its type needs)"},
        {"five-byte delta time", track({0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x40}),
         "damaged Standard MIDI File (a variable-length number longer than four bytes)"},
        // Summed as the old library did, these ten bytes came to -1.
        {"ten-byte delta time",
         track({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40}),
         "damaged Standard MIDI File (a variable-length number longer than four bytes)"},
        {"status byte as velocity", track({0x00, 0x90, 0x3C, 0x90, 0x3C, 0x40}),
         "damaged Standard MIDI File (a status byte where a data byte belongs)"},
        {"status byte as program", track({0x00, 0xC0, 0xF7}),
         "damaged Standard MIDI File (a status byte where a data byte belongs)"},
        {"data byte first", track({0x00, 0x3C, 0x40}),
         "damaged Standard MIDI File (a data byte with no running status)"},
        // A meta event ends running status.
        {"running status after a meta event",
         track({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x3E, 0x40}),
         "damaged Standard MIDI File (a data byte with no running status)"},
        {"system common byte", track({0x00, 0xF4, 0x00}),
         "damaged Standard MIDI File (an unexpected status byte F4)"},
        {"note cut by the track's end", track({0x00, 0x90, 0x3C}),
         "damaged Standard MIDI File (an event runs past the end of its track)"},
        {"delta time with no event", track({0x00, 0x90, 0x3C, 0x40, 0x10}),
         "damaged Standard MIDI File (an event runs past the end of its track)"},
        {"meta data past the track", track({0x00, 0xFF, 0x01, 0x05, 'a', 'b'}),
         "damaged Standard MIDI File (an event runs past the end of its track)"},
        // A length near the format's largest must not become an allocation.
        {"huge SysEx length", track({0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x41, 0xF7}),
         "damaged Standard MIDI File (an event runs past the end of its track)"},
        {"escape past the track", track({0x00, 0xF7, 0x03, 0xF0, 0xF7}),
         "damaged Standard MIDI File (an event runs past the end of its track)"},
    };
    for (const Case& c : cases) {
        const SongLoad load = readMidiFile(c.file);
        EXPECT_EQ(load.error, c.error) << c.name;
        EXPECT_TRUE(load.song.events.empty()) << c.name;
    }
}

TEST(SmfReader, TrailingSilenceIsCut) {
    // The track ends two days after its only note: ten seconds of it are kept.
    const SongLoad load = readMidiFile(makeSmf(
        0, 96,
        {{0x00, 0x90, 0x3C, 0x40, 0x8F, 0xFF, 0xFF, 0x7F, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}));
    ASSERT_TRUE(load.ok()) << load.error;
    EXPECT_EQ(load.song.endSample, kMaxTrailingSamples);
}

TEST(SmfReader, SurvivesCorruptedFiles) {
    // Every single-byte corruption and every truncation of a small file either
    // loads or is refused; sanitizer builds check that nothing reads astray.
    const Bytes original =
        makeSmf(1, 96,
                {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                 {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x10, 0x90, 0x3C, 0x40, 0x10,
                  0x3E, 0x50, 0x00, 0xF7, 0x03, 0x41, 0x10, 0xF7, 0x10, 0xB0, 0x07, 0x64}});
    size_t refused = 0;
    for (size_t length = 0; length < original.size(); ++length) {
        const Bytes cut(original.begin(), original.begin() + length);
        refused += readMidiFile(cut).ok() ? 0 : 1;
    }
    EXPECT_GT(refused, 0u);
    for (size_t position = 0; position < original.size(); ++position) {
        for (uint8_t value : {0x00, 0x7F, 0x80, 0xF0, 0xF7, 0xFF}) {
            Bytes damaged = original;
            damaged[position] = value;
            const SongLoad load = readMidiFile(damaged);
            for (const SongEvent& event : load.song.events) {
                ASSERT_LE(size_t(event.sysexOffset) + event.sysexSize, load.song.sysexBytes.size());
                ASSERT_GE(event.sample, 0);
            }
        }
    }
}

TEST(SysexFileReader, BinaryMessagesPlayASixteenthApart) {
    const Bytes file = {0x00, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7,       // leading junk skipped
                        0x12, 0xF0, 0x41, 0x90, 0x10, 0xF7,             // broken by a status byte
                        0xF0, 0x43, 0x10, 0xF0, 0x43, 0x10, 0x4C, 0xF7, // restarted by F0
                        0xF0, 0x41};                                    // unfinished at the end
    const SongLoad load = readSyxFile(file);
    ASSERT_TRUE(load.ok()) << load.error;
    const Song& song = load.song;
    ASSERT_EQ(song.events.size(), 2u);
    EXPECT_EQ(sysexOf(song, song.events[0]), (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(sysexOf(song, song.events[1]), (Bytes{0xF0, 0x43, 0x10, 0x4C, 0xF7}));
    // 120 ticks at 480 per quarter and 120 beats per minute: 0.125 s each.
    EXPECT_EQ(song.events[0].sample, 5512);
    EXPECT_EQ(song.events[1].sample, 11025);
    EXPECT_EQ(song.endSample, 16537);

    EXPECT_FALSE(readSyxFile(Bytes{0x41, 0x10, 0xF7}).ok());
    EXPECT_FALSE(readSyxFile(Bytes{}).ok());
}

TEST(SysexFileReader, HexLinesFollowTheConverterLineRule) {
    struct Case {
        const char* line;
        Bytes message; // empty: refused
    };
    const Case cases[] = {
        {"F0 41 10 45 12 10 00 00 49 F7",
         {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x49, 0xF7}},
        {"F0 41 10 45 12 10 00 00 49 6E FF 75 F7",
         {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x49, 0x6E, 0xF7}},
        {"F000F7", {0xF0, 0x00, 0xF7}},
        {"msg: F0 7E 7F 09 01 F7 // GM on", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        {"F0 F7", {}},
        {"F0 41 10 45", {}},
        {"41 10 F7", {}},
        {"f0 41 10 F7", {}},
        {"F0 80 10 F7", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseHexSysexLine(c.line), c.message) << c.line;

    // 256 pairs at most: a longer line loses its F7 and is refused.
    std::string longLine = "F0";
    for (int i = 0; i < 300; ++i)
        longLine += " 00";
    longLine += " F7";
    EXPECT_TRUE(parseHexSysexLine(longLine).empty());
}

TEST(SysexFileReader, HexFileSkipsRefusedLines) {
    const std::string text = "comment line\nF0 7E 7F 09 01 F7\r\n\nF0 43 10 4C 00 00 7E 00 F7";
    const SongLoad load = readHexTextFile(Bytes(text.begin(), text.end()));
    ASSERT_TRUE(load.ok()) << load.error;
    ASSERT_EQ(load.song.events.size(), 2u);
    EXPECT_EQ(load.song.events[0].sample, 5512);
    EXPECT_EQ(sysexOf(load.song, load.song.events[1]),
              (Bytes{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}));
    // Lower-case digits are named as the reason; a file without hex is not told so.
    const std::string lower = "no messages here\nf0 7e 7f 09 01 f7\n";
    const SongLoad refused = readHexTextFile(Bytes(lower.begin(), lower.end()));
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error, "no hex SysEx line (F0 ... F7) in the file: the hex digits must be "
                             "upper case (F0 41 ..., not f0 41 ...)");
    const std::string none = "no messages here\nF0 F7\n";
    EXPECT_EQ(readHexTextFile(Bytes(none.begin(), none.end())).error,
              "no hex SysEx line (F0 ... F7) in the file");
}

class SongFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("lumipane-play-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& name, const Bytes& bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
    std::filesystem::path dir_;
};

TEST_F(SongFileTest, ChoosesTheReaderByNameThenByContent) {
    const Bytes smf = makeSmf(0, 96, {{0x00, 0x90, 0x3C, 0x40}});
    const Bytes syx = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const std::string hex = "F0 7E 7F 09 01 F7\n";
    struct Case {
        std::string name;
        Bytes bytes;
        bool ok;
        SongEventKind kind;
    };
    const Case cases[] = {
        {"song.mid", smf, true, SongEventKind::NoteOn},
        {"SONG.MIDI", smf, true, SongEventKind::NoteOn},
        {"song.kar", smf, true, SongEventKind::NoteOn}, // named otherwise, but starts with MThd
        {"dump.syx", syx, true, SongEventKind::SysEx},
        {"pages.txt", Bytes(hex.begin(), hex.end()), true, SongEventKind::SysEx},
        {"pages.mid", Bytes(hex.begin(), hex.end()), false, SongEventKind::SysEx},
        {"notes.doc", syx, false, SongEventKind::SysEx},
        {"empty.mid", Bytes{}, false, SongEventKind::SysEx},
    };
    for (const Case& c : cases) {
        const SongLoad load = readSongFile(write(c.name, c.bytes));
        EXPECT_EQ(load.ok(), c.ok) << c.name << ": " << load.error;
        if (load.ok() && c.ok) {
            ASSERT_EQ(load.song.events.size(), 1u) << c.name;
            EXPECT_EQ(load.song.events[0].kind, c.kind) << c.name;
        }
    }
}

TEST_F(SongFileTest, HexTextFileIsReadPastAStrayEndOfFileByte) {
    // Read as bytes: a text-mode read on Windows would stop at the 1AH.
    const std::string text = "F0 7E 7F 09 01 F7\r\nF0 43 10\x1A 4C 00 00 7E 00 F7\r\nF0 41 10 42 "
                             "12 40 00 7F 00 41 F7\r\n";
    const SongLoad load = readSongFile(write("stray.txt", Bytes(text.begin(), text.end())));
    ASSERT_TRUE(load.ok()) << load.error;
    ASSERT_EQ(load.song.events.size(), 3u);
    EXPECT_EQ(sysexOf(load.song, load.song.events[1]),
              (Bytes{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}));
}

TEST_F(SongFileTest, MissingAndUnreadableFilesSayWhy) {
    EXPECT_EQ(readSongFile((dir_ / "absent.mid").string()).error, "no such file");
    EXPECT_EQ(readSongFile(dir_.string()).error, "is a folder, not a file");
    const std::string locked = write("locked.mid", makeSmf(0, 96, {{}}));
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const SongLoad load = readSongFile(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    // Root reads anything, so only expect a refusal where permissions hold.
    if (!load.ok()) {
        EXPECT_EQ(load.error, "Permission denied");
    }
}

} // namespace
} // namespace lumipane::play
