/*
 * Unit tests for dotreel's library parts: the rule that turns one text line into at most one SysEx
 * message, the scanner that applies that rule across reads of any size, the MIDI length encodings,
 * and the command-line checks. readLineMessage is checked against fixed cases. The scanner, fed
 * through scanText and ended with finishText, is compared over random text with referenceLine, a
 * second statement of the rule built on std::regex.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "HexText.h"
#include "LineRule.h"
#include "MidiFileLayout.h"

namespace dotreel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every pair up to the given count, F0 first, data bytes 00, 01, ... and F7 last.
Bytes messageOfLength(std::size_t length) {
    // Each data byte is its index masked to seven bits, so none is high; length 256 gives the
    // longest line the rule reads.
    Bytes bytes{kSysexStart};
    while (bytes.size() + 1 < length)
        bytes.push_back(static_cast<std::uint8_t>(bytes.size() & 0x7F));
    bytes.push_back(kSysexEnd);
    return bytes;
}

struct LineCase {
    const char* name;
    std::string line;
    std::optional<std::string> message; // hex text of the message, or refused
};

TEST(LineRule, ReadsOrRefusesEachKindOfLine) {
    // 256 and 257 pairs sit on either side of the cap on pairs read from one line.
    const std::string longLine = hexText(messageOfLength(256));
    const std::string tooLong = hexText(messageOfLength(257));
    const std::vector<LineCase> cases = {
        {"display text", "F0 41 10 45 12 10 00 00 49 6E 70 75 74 20 54 65 78 74 1B F7",
         "F0 41 10 45 12 10 00 00 49 6E 70 75 74 20 54 65 78 74 1B F7"},
        {"high byte cuts the message", "F0 41 10 45 12 10 00 00 49 6E FF 75 F7",
         "F0 41 10 45 12 10 00 00 49 6E F7"},
        {"two messages yield the first", "F0 01 F7 F0 02 F7", "F0 01 F7"},
        {"shortest message", "F0 00 F7", "F0 00 F7"},
        {"two pairs only", "F0 F7", std::nullopt},
        {"no F7 at the end", "F0 41 10 45 12", std::nullopt},
        {"last high byte is not F7", "F0 41 10 FE", std::nullopt},
        {"high byte first after F0", "F0 81 10 F7", std::nullopt},
        {"does not start with F0", "41 10 45 F7", std::nullopt},
        {"lower-case f0 is not read", "f0 41 10 45 F7", std::nullopt},
        {"lower-case data pairs are skipped", "F0 41 7f 10 F7", "F0 41 10 F7"},
        {"pairs without spaces", "F04110F7", "F0 41 10 F7"},
        {"text around the pairs", "page 1: F0 41 10 F7 ; done", "F0 41 10 F7"},
        {"odd run leaves its last digit", "F0 123 F7", "F0 12 F7"},
        {"single digits are skipped", "F0 1 2 3 F7", std::nullopt},
        {"carriage return before the end", "F0 41 F7\r", "F0 41 F7"},
        {"comment line", "# frame one", std::nullopt},
        {"blank line", "", std::nullopt},
        {"256 pairs ending in F7", longLine, longLine},
        // The 257th pair is never read, so the 256th must be F7.
        {"257 pairs", tooLong, std::nullopt},
        {"257 pairs, the 256th F7", longLine + " 00", longLine},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = readLineMessage(c.line);
        if (c.message) {
            ASSERT_TRUE(message.has_value());
            EXPECT_EQ(hexText(*message), *c.message);
        } else {
            EXPECT_FALSE(message.has_value()) << hexText(*message);
        }
    }
}

// The rule as it reads, over whole lines with the regular expression library.
std::optional<Bytes> referenceLine(const std::string& line) {
    // Only upper-case pairs match, taken left to right without overlap, so F0 123 F7 yields 12 and
    // F7; the loop stops after 256 pairs.
    static const std::regex pair("[0-9A-F]{2}");
    Bytes b;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), pair);
         it != std::sregex_iterator() && b.size() < 256; ++it)
        b.push_back(static_cast<std::uint8_t>(std::stoi(it->str(), nullptr, 16)));
    // The line is refused if it has fewer than three pairs, a first pair other than F0, or a high
    // second pair.
    if (b.size() < 3 || b[0] != 0xF0 || b[1] > 0x7F)
        return std::nullopt;
    // The first high pair between the second and the last ends the message early and becomes F7:
    // F0 01 F7 F0 02 F7 stops at its third pair and yields F0 01 F7.
    for (std::size_t k = 2; k + 1 < b.size(); ++k) {
        if (b[k] > 0x7F) {
            b[k] = 0xF7;
            b.resize(k + 1);
            return b;
        }
    }
    // With no high pair inside, the last pair read must itself be F7.
    if (b.back() != 0xF7)
        return std::nullopt;
    return b;
}

std::string randomLine(std::mt19937& random) {
    static const std::vector<std::string> noise = {
        " ", "  ", ",", "\r", "\t", "x", "f", "a0", "3", "G", "\x80", std::string(1, '\0')};
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> byte(0, 255);
    // About one line in ten gets 250 to 261 pairs so the 256-pair cap is crossed; the rest get
    // fewer than 30.
    const int pairs = pick(random) < 10 ? 250 + pick(random) % 12 : pick(random) % 30;
    std::string line;
    for (int i = 0; i < pairs; ++i) {
        int value = byte(random);
        const int kind = pick(random);
        // The first pair is usually F0, later ones mostly data bytes, some F7 and the rest any
        // byte, so lines are accepted, cut short and refused in a broad mix.
        if (i == 0 && kind < 85)
            value = 0xF0;
        else if (kind < 70)
            value &= 0x7F;
        else if (kind < 80)
            value = 0xF7;
        static const char* digits = "0123456789ABCDEF";
        line += digits[value >> 4];
        line += digits[value & 15];
        // Noise between pairs includes CR, tab, NUL, a high byte and lower-case hex, none of which
        // may form a pair.
        if (pick(random) < 60)
            line += noise[static_cast<std::size_t>(pick(random)) % noise.size()];
    }
    if (pick(random) < 30)
        line += "F7";
    return line;
}

// The scanner must give what the rule gives line by line, however the text is cut into
// pieces: a pair, a line feed or a refusal may straddle any two reads.
TEST(LineRule, ChunkedScanAgreesWithWholeLineRule) {
    // A fixed seed makes every round the same on every run, so the round number in a failure can
    // be replayed.
    std::mt19937 random(20231);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        std::vector<Bytes> expected;
        const int lines = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < lines; ++i) {
            const std::string line = randomLine(random);
            if (auto message = referenceLine(line))
                expected.push_back(*message);
            text += line;
            // The last line may lack its line feed.
            if (i + 1 < lines || random() % 2 == 0)
                text += '\n';
        }
        std::vector<Bytes> got;
        LineScan scan;
        const auto keep = [&](std::span<const std::uint8_t> m) {
            got.emplace_back(m.begin(), m.end());
        };
        std::size_t at = 0;
        while (at < text.size()) {
            // Pieces of 1 to 40 bytes, never past the end of the text.
            const std::size_t piece = std::min<std::size_t>(text.size() - at, 1 + random() % 40);
            scanText(scan, std::string_view(text).substr(at, piece), keep);
            at += piece;
        }
        // Delivers a last line that had no line feed.
        finishText(scan, keep);
        ASSERT_EQ(got, expected) << "round " << round;
    }
}

TEST(MidiFileLayout, VariableLengthQuantities) {
    // 0x4000 splits into seven-bit groups 1, 0, 0 and takes three bytes, 81 80 00; 0xFFFFFFFF
    // needs five, the size of out below.
    const std::vector<std::pair<std::uint32_t, Bytes>> cases = {
        {0, {0x00}},
        {2, {0x02}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {199, {0x81, 0x47}},
        {255, {0x81, 0x7F}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& [value, bytes] : cases) {
        std::uint8_t out[5] = {};
        const std::size_t used = writeVariableLength(value, out);
        EXPECT_EQ(Bytes(out, out + used), bytes) << value;
    }
}

TEST(MidiFileLayout, TrackLengthIsBigEndian) {
    const auto field = trackLengthField(0x0102A3F4);
    EXPECT_EQ(Bytes(field.begin(), field.end()), (Bytes{0x01, 0x02, 0xA3, 0xF4}));
}

TEST(CommandLine, TextFileArgumentsEndInAnyCharacterAndTxt) {
    // True only for names of at least one character of any kind followed by lower-case txt with
    // nothing after, which an empty string, a bare txt, upper case or a suffix after txt all fail.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"a.txt", true},      {"frames/page.txt", true}, {"a_txt", true},   {".txt", true},
        {"A.TXT", false},     {"a.Txt", false},          {"txt", false},    {"a.txt.bak", false},
        {"notes.mid", false}, {"a.txt\n", false},        {"a\ntxt", false}, {"", false},
        {"--help", false},
    };
    for (const auto& [argument, expected] : cases)
        EXPECT_EQ(isTextFileArgument(argument), expected) << argument;
}

TEST(CommandLine, OutputNameCarriesTheArgumentIndex) {
    EXPECT_EQ(outputNameFor(0), "sysexDotMovie0.midi");
    EXPECT_EQ(outputNameFor(1), "sysexDotMovie1.midi");
    EXPECT_EQ(outputNameFor(12), "sysexDotMovie12.midi");
}

} // namespace
} // namespace dotreel
