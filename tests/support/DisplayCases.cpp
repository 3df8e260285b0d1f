/*
 * Supplies a shared table of MIDI display scenarios and helpers for comparing engines. Each case
 * gives a name, a block count and block size, events placed by block index and frame offset with
 * their raw bytes, and a check run on the DisplayEngine afterwards. Messages are built with the
 * plug-in's own encoder and checksum. expectSameDisplay compares every displayed field of two
 * engines.
 */
#include "DisplayCases.h"

#include <gtest/gtest.h>

#include <cstring>

#include "InstrumentNames.h"
#include "SysexCodec.h"

namespace lumipane::testsupport {

namespace {

// An R-Format page message writing `firstRow + r` into row r of page 0 (the
// page shown as it is written).
std::vector<uint8_t> pageMessage(uint32_t firstRow) {
    // This engine is only an encoder: page 0 is filled, and encodePageMessage writes the message
    // into its pageMessage buffer.
    DisplayEngine sender;
    for (int r = 0; r < kPageRows; ++r)
        sender.dotPages[0][r] = (firstRow + uint32_t(r) * 0x0101u) & 0xFFFFu;
    encodePageMessage(sender);
    return {sender.pageMessage, sender.pageMessage + kPageMessageSize};
}

// An R-Format text message (device 10H, any model address) carrying `text`.
std::vector<uint8_t> textMessage(const char* text) {
    const size_t length = std::strlen(text);
    // Eight head bytes, the text, a checksum and the closing byte: "HELLO LV2" gives 8 + 9 + 2 =
    // 19 bytes.
    std::vector<uint8_t> bytes(8 + length + 2);
    const uint8_t head[8] = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00};
    std::memcpy(bytes.data(), head, sizeof head);
    std::memcpy(bytes.data() + 8, text, length);
    // The checksum covers head bytes 5 to 7 plus the text, hence 3 + length bytes, and sits just
    // before 0xF7.
    bytes[8 + length] = rolandChecksum(bytes.data() + 5, int32_t(3 + length));
    bytes[9 + length] = 0xF7;
    return bytes;
}

} // namespace

std::string instrumentText(const DisplayEngine& engine) {
    // The line is a fixed-length field without a terminator, so exactly kTextLineLength characters
    // are read and padding is compared too.
    return std::string(engine.instrumentLine, kTextLineLength);
}

const std::vector<DisplayCase>& displayCases() {
    // Built once on the first call; callers keep a reference to the same table.
    static const std::vector<DisplayCase> cases = {
        {"program changes on several channels: the last names the text line",
         2,
         256,
         {{0, 0, {0xC0, 5}}, {0, 10, {0xC2, 40}}, {1, 100, {0xCF, 10}}},
         [](const DisplayEngine& e) {
             EXPECT_EQ(e.channels[0].program, 5);
             EXPECT_EQ(e.channels[2].program, 40);
             EXPECT_EQ(e.channels[15].program, 10);
             // The program change in block 1 (channel 16, program 10) comes last, so its name
             // fills the line.
             EXPECT_EQ(instrumentText(e), std::string(instrumentName(10), kTextLineLength));
         }},
        {"program 127 and program 0",
         2,
         64,
         {{0, 3, {0xC4, 127}}, {1, 0, {0xC5, 0}}},
         [](const DisplayEngine& e) {
             EXPECT_EQ(e.channels[4].program, 127);
             EXPECT_EQ(e.channels[5].program, 0);
             // Program 0 arrives in the later block, so it names the line even though 127 came
             // first.
             EXPECT_EQ(instrumentText(e), std::string(instrumentName(0), kTextLineLength));
         }},
        {"CC 7 and CC 11 set their channel's volume, expression and gain",
         1,
         128,
         {{0, 0, {0xB0, 7, 64}}, {0, 5, {0xB1, 11, 100}}, {0, 9, {0xB3, 10, 5}}},
         [](const DisplayEngine& e) {
             EXPECT_EQ(e.channels[0].volume, 64);
             EXPECT_EQ(e.channels[1].expression, 100);
             // Only expression changed on channel 2, so its volume keeps the default of 100.
             EXPECT_EQ(e.channels[1].volume, 100);
             // Gain is volume times expression over kGainDivisor: channel 1 has volume 64 and
             // default expression 127, giving 8128 / kGainDivisor.
             EXPECT_FLOAT_EQ(e.channels[0].gain, float(64 * 127) / kGainDivisor);
             // CC 10 (pan) is no display matter.
             EXPECT_EQ(e.channels[3].volume, 100);
         }},
        {"note-ons raise the bars of their channels only",
         3,
         512,
         {{0, 0, {0xB5, 7, 127}},
          {1, 17, {0x90, 60, 100}},
          {1, 300, {0x95, 64, 127}},
          {2, 0, {0x80, 60, 64}}},
         [](const DisplayEngine& e) {
             // Read after the last block, so channel 1's note-off does not drop its bar to zero.
             EXPECT_GT(e.partLevels[0], 0.0f);
             // Channel 6 had its volume raised to 127 and a louder note, so its bar passes channel
             // 1's.
             EXPECT_GT(e.partLevels[5], e.partLevels[0]);
             for (int c : {1, 2, 3, 4, 6, 15})
                 EXPECT_EQ(e.partLevels[c], 0.0f) << "channel " << c + 1;
         }},
        {"a page message at a frame offset draws its page",
         2,
         512,
         {{0, 400, pageMessage(0x1234)}},
         [](const DisplayEngine& e) {
             EXPECT_EQ(e.shownPage, 0);
             EXPECT_EQ(e.dotPages[0][0], 0x1234u);
             EXPECT_EQ(e.dotPages[0][15], (0x1234u + 15 * 0x0101u) & 0xFFFFu);
         }},
        {"a text message replaces the instrument line",
         2,
         256,
         {{0, 0, {0xC0, 20}}, {1, 50, textMessage("HELLO LV2")}},
         [](const DisplayEngine& e) {
             // Any mode other than the instrument line counts, since only the text's presence is
             // checked.
             EXPECT_NE(e.textMode, TextMode::InstrumentLine);
             EXPECT_NE(std::string(e.textBuffer, kTextBufferSize).find("HELLO LV2"),
                       std::string::npos);
         }},
        {"cut-short and foreign messages change nothing",
         1,
         128,
         {{0, 0, {0xF0}},
          {0, 1, {0xF0, 0x43, 0xF7}},
          {0, 2, {0xC0}},
          {0, 3, {0xB0, 7}},
          {0, 4, {0xE0, 0, 64}}},
         [](const DisplayEngine& e) {
             // Each message is cut short or foreign, so program 0, volume 100 and no shown page
             // (-1) remain the defaults.
             EXPECT_EQ(e.channels[0].program, 0);
             EXPECT_EQ(e.channels[0].volume, 100);
             EXPECT_EQ(e.shownPage, -1);
         }},
    };
    return cases;
}

void expectSameDisplay(const DisplayEngine& actual, const DisplayEngine& expected,
                       float tolerance) {
    EXPECT_EQ(instrumentText(actual), instrumentText(expected));
    EXPECT_EQ(std::string(actual.textBuffer, kTextBufferSize),
              std::string(expected.textBuffer, kTextBufferSize));
    EXPECT_EQ(actual.textMode, expected.textMode);
    EXPECT_EQ(actual.textWindowPos, expected.textWindowPos);
    EXPECT_EQ(actual.shownPage, expected.shownPage);
    EXPECT_EQ(actual.pagesChanged, expected.pagesChanged);
    EXPECT_EQ(std::memcmp(actual.dotPages, expected.dotPages, sizeof actual.dotPages), 0)
        << "dot pages";
    // Timers and levels are floats that may differ slightly between runs, so they use the
    // tolerance; all other fields must match exactly.
    EXPECT_NEAR(actual.pageTimer, expected.pageTimer, tolerance);
    EXPECT_NEAR(actual.textTimer, expected.textTimer, tolerance);
    for (int c = 0; c < kChannelCount; ++c) {
        SCOPED_TRACE(testing::Message() << "channel " << c + 1);
        EXPECT_EQ(actual.channels[c].program, expected.channels[c].program);
        EXPECT_EQ(actual.channels[c].volume, expected.channels[c].volume);
        EXPECT_EQ(actual.channels[c].expression, expected.channels[c].expression);
        EXPECT_EQ(actual.channels[c].gain, expected.channels[c].gain);
        EXPECT_NEAR(actual.partLevels[c], expected.partLevels[c], tolerance);
        EXPECT_NEAR(actual.peakLevels[c], expected.peakLevels[c], tolerance);
    }
}

} // namespace lumipane::testsupport
