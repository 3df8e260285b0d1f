// g++ 12 reports maybe-uninitialized inside std::regex's automaton when it
// optimises with sanitizers; the regex is only the reference for the scanner.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "EngineTestFixtures.h"
#include "MessageFiles.h"
#include "SysexCodec.h"

namespace lumipane {
namespace {

using testing::engineImage;
using testing::fillPagesWithPattern;
using testing::readWholeFile;
using testing::ScratchDirectory;
using testing::writeBytes;
using testing::writeText;
using Bytes = std::vector<uint8_t>;

// Reference scanner. It collects successive non-overlapping matches of two upper-case hex digits,
// left to right, and stops once maximum bytes are held. Lower-case letters and other characters
// only separate matches, so "fF0" yields F0 from its last two characters, "AAA" yields AA alone
// and "1 23 456" yields 23 and 45.
std::vector<uint8_t> regexPairs(const std::string& text, int maximum) {
    // Static, so the pattern is compiled once and shared by every call.
    static const std::regex pair("[0-9A-F]{2}");
    std::vector<uint8_t> bytes;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pair);
         it != std::sregex_iterator() && int(bytes.size()) < maximum; ++it)
        bytes.push_back(uint8_t(std::stoi(it->str(), nullptr, 16)));
    return bytes;
}

// Runs parseHexPairs into a buffer one byte longer than maximum, pre-filled with the sentinel EE,
// then trims it to the returned count. A negative maximum is sized as zero, so the sentinel slot
// always exists.
std::vector<uint8_t> scannedPairs(const std::string& text, int maximum) {
    std::vector<uint8_t> bytes(size_t(std::max(maximum, 0)) + 1, 0xEE);
    const int32_t count = parseHexPairs(text, maximum, bytes.data());
    // The byte just past the count must still hold the sentinel; a scanner that wrote a pair it
    // then did not count would fail here.
    EXPECT_EQ(bytes[size_t(count)], 0xEE) << "wrote past the count for \"" << text << "\"";
    bytes.resize(size_t(count));
    return bytes;
}

TEST(ParseHexPairs, GivesExactlyTheRegexMatches) {
    // Covers overlap (F0F), an 0x prefix, lower case, punctuation separators, odd-length runs, tab
    // and CR LF, and a five-character string with a NUL in its middle that the scanner must read
    // past to reach 41.
    const std::string texts[] = {
        "",
        "F0",
        "F0F",
        "F0F7",
        "0xF7",
        "f0 41",
        "F04110",
        "F0 41 10",
        "F0,41;10",
        "A",
        "AAA",
        "AAAA",
        "GF0",
        "F G0 7F",
        "1 23 456",
        "\tF0\r\n41",
        "fF0",
        "F0f7F7",
        "ZZ9AZ",
        "0123456789ABCDEF",
        std::string("F0\0"
                    "41",
                    5),
        "F0 41 10 45 12 10 00 00 48 69 00 F7",
    };
    for (const std::string& text : texts) {
        // Each text is tried at every limit, so stopping after 0, 1, 2 or 3 pairs and running to
        // the end are all compared. 74 exceeds the pair count of every text here, so it never
        // cuts.
        for (const int maximum : {0, 1, 2, 3, 74}) {
            EXPECT_EQ(scannedPairs(text, maximum), regexPairs(text, maximum))
                << "\"" << text << "\" maximum " << maximum;
        }
    }
}

TEST(ParseHexPairs, KnownLines) {
    EXPECT_EQ(scannedPairs("F04110", 74), (Bytes{0xF0, 0x41, 0x10}));
    // "f0" is not a pair because of the lower-case f, so only 41 comes back.
    EXPECT_EQ(scannedPairs("f0 41", 74), (Bytes{0x41}));
    // Neither "0x" nor "xF" is a pair, so the scan finds F7 only after skipping the prefix.
    EXPECT_EQ(scannedPairs("0xF7", 74), (Bytes{0xF7}));
    // The trailing lone F has no partner and is dropped.
    EXPECT_EQ(scannedPairs("F0F", 74), (Bytes{0xF0}));
}

// The reference patterns are case-sensitive and their dot stands for any one character, so "asyx"
// and "a_txt" match while "syx", "x.TXT" and "dir.syx/f" do not.
TEST(MessageFileType, MatchesTheSuffixPatterns) {
    const std::regex binary(".syx$");
    const std::regex hexText(".txt$");
    const std::string paths[] = {"a.syx",     "a.txt", "syx",       ".syx",      "asyx",
                                 "x.TXT",     "x.Syx", "a.syx.txt", "a.txt.syx", "a.syxx",
                                 "",          "a.sy",  "a\nsyx",    "a\rtxt",    "/tmp/ß.txt",
                                 "dir.syx/f", "a_txt", "a txt"};
    for (const std::string& path : paths) {
        // Binary is tested first, so "a.txt.syx" is binary and "a.syx.txt" is hex text.
        const MessageFileType expected = std::regex_search(path, binary) ? MessageFileType::Binary
                                         : std::regex_search(path, hexText)
                                             ? MessageFileType::HexText
                                             : MessageFileType::None;
        EXPECT_EQ(messageFileType(path.c_str()), expected) << "\"" << path << "\"";
    }
    EXPECT_EQ(messageFileType("a.syx"), MessageFileType::Binary);
    EXPECT_EQ(messageFileType("a.txt"), MessageFileType::HexText);
    EXPECT_EQ(messageFileType("x.TXT"), MessageFileType::None);
}

// Each test gets its own ScratchDirectory for files and a default-constructed DisplayEngine.
class MessageFiles : public ::testing::Test {
  protected:
    ScratchDirectory scratch;
    DisplayEngine engine;
};

// The file carries device byte 10 and checksum 33, yet the stored hex shows device 05 from
// setDeviceId and a recomputed checksum. So an import keeps only the text and re-encodes the
// message with the engine's own settings.
TEST_F(MessageFiles, BinaryTextMessageIsTakenWithTheEnginesDeviceAndChecksum) {
    setDeviceId(engine, 5);
    const std::string path = scratch.file("hi.syx");
    writeBytes(path, {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x48, 0x69, 0x33, 0xF7});
    EXPECT_TRUE(importTextFile(engine, path.c_str()));
    EXPECT_STREQ(engine.messageText, "Hi");
    // Checksum of 10 00 00 48 69: 128 - (0x10 + 0x48 + 0x69) mod 128 = 0x3F.
    EXPECT_STREQ(engine.textMessageHex, "F0 41 05 45 12 10 00 00 48 69 3F F7");
    // A successful text import also puts the engine on its main screen.
    EXPECT_EQ(engine.uiScreen, kScreenMain);
}

TEST_F(MessageFiles, HexTextMessageReadsOnlyTheFirstLine) {
    const std::string path = scratch.file("hi.txt");
    // The second line would give another text; only the first is read, and its 00 checksum becomes
    // 3F on re-encoding.
    writeText(path, "F0 41 10 45 12 10 00 00 48 69 00 F7\nF0 41 10 45 12 10 00 00 4A 4B 00 F7\n");
    EXPECT_TRUE(importTextFile(engine, path.c_str()));
    EXPECT_STREQ(engine.messageText, "Hi");
    EXPECT_STREQ(engine.textMessageHex, "F0 41 10 45 12 10 00 00 48 69 3F F7");
}

TEST_F(MessageFiles, HexTextReadsPastAStrayEndOfFileByteAndCarriageReturns) {
    // 1AH ends a file read in Windows' text mode; here it is one more separator.
    const std::string path = scratch.file("stray.txt");
    // The 1A byte sits between 45 and 12, and lines end in CR LF. Both are skipped like spaces, so
    // all twelve pairs of the first line are found.
    writeText(path,
              "F0 41 10 45\x1A 12 10 00 00 48 69 00 F7\r\nF0 41 10 45 12 10 00 00 4A 4B 00 F7\r\n");
    EXPECT_TRUE(importTextFile(engine, path.c_str()));
    EXPECT_STREQ(engine.messageText, "Hi");
    EXPECT_STREQ(engine.textMessageHex, "F0 41 10 45 12 10 00 00 48 69 3F F7");
}

// Y-format text is F0 43, a device byte, 4C 06 00 00, the characters and F7, with no checksum.
// Device 3 turns the file's 10 into 13 in the stored hex.
TEST_F(MessageFiles, OneCharacterYFormatTextFromBothFileTypes) {
    engine.sysexFormat = SysexFormat::YFormat;
    setDeviceId(engine, 3);
    const std::string binary = scratch.file("a.syx");
    const std::string hex = scratch.file("a.txt");
    writeBytes(binary, {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0x41, 0xF7});
    writeText(hex, "F0 43 10 4C 06 00 00 42 F7");
    EXPECT_TRUE(importTextFile(engine, binary.c_str()));
    EXPECT_STREQ(engine.messageText, "A");
    EXPECT_STREQ(engine.textMessageHex, "F0 43 13 4C 06 00 00 41 F7");
    // The import from the .txt file replaces the text taken from the .syx file.
    EXPECT_TRUE(importTextFile(engine, hex.c_str()));
    EXPECT_STREQ(engine.messageText, "B");
}

TEST_F(MessageFiles, ControlAndHighBytesOfATextBecomeSpaces) {
    const std::string path = scratch.file("ctl.syx");
    // After the header come 41, 0D, C8, 42, then the checksum 00 and F7. The carriage return and
    // the byte above 7F each become a space, giving four characters.
    writeBytes(
        path, {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x41, 0x0D, 0xC8, 0x42, 0x00, 0xF7});
    EXPECT_TRUE(importTextFile(engine, path.c_str()));
    EXPECT_STREQ(engine.messageText, "A  B");
}

// 8 header bytes, 32 characters, checksum and F7 make 42 bytes, which is taken here, while the
// 43-byte case in the refusal table is turned away. The characters run a to z, then a to f.
TEST_F(MessageFiles, LongTextIsCutToThirtyTwoCharacters) {
    Bytes message = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00};
    for (int i = 0; i < 32; ++i)
        message.push_back(uint8_t('a' + i % 26));
    message.push_back(0x00);
    message.push_back(0xF7);
    ASSERT_EQ(message.size(), 42u);
    const std::string path = scratch.file("long.syx");
    writeBytes(path, message);
    EXPECT_TRUE(importTextFile(engine, path.c_str()));
    EXPECT_EQ(std::string(engine.messageText), "abcdefghijklmnopqrstuvwxyzabcdef");
}

// One import that must fail. It holds a label for failure output, a file name whose suffix picks
// the file type, the content, which import to call, and the engine format: 0 in the R cases and 1
// in the Y cases, going by their labels.
struct Refusal {
    const char* name;
    const char* fileName;
    std::string content; // hex pairs for .txt, raw bytes spelled as hex for .syx
    MessageKind kind;
    int32_t sysexFormat;
};

// Turns hex-pair text into raw bytes for .syx files. The buffer is as long as the string, which
// always covers the pair count since each pair takes two characters, and it is then cut to the
// count returned.
Bytes bytesOf(const std::string& hex) {
    Bytes bytes(hex.size());
    bytes.resize(size_t(parseHexPairs(hex, int32_t(hex.size()), bytes.data())));
    return bytes;
}

// An R-format page of 6 header bytes, the two given address bytes, 64 data bytes of 1F, checksum
// 00 and F7: 74 bytes, the same length as an exported R page.
std::string rolandPageHex(const char* address) {
    std::string hex = std::string("F0 41 10 45 12 10 ") + address;
    for (int i = 0; i < 64; ++i)
        hex += " 1F";
    return hex + " 00 F7";
}

// An R-Format text message of `length` bytes (header, 'A's, checksum, F7).
std::string textHexOfLength(int length) {
    std::string hex = "F0 41 10 45 12 10 00 00";
    // The 'A's fill what is left after 8 header bytes, checksum and F7, so 43 gives 33 characters.
    for (int i = 0; i < length - 10; ++i)
        hex += " 41";
    return hex + " 00 F7";
}

// Y-format counterpart with 7 header bytes, length minus 8 'A's and F7, no checksum; 41 gives 7 +
// 33 + 1.
std::string yTextHexOfLength(int length) {
    std::string hex = "F0 43 10 4C 06 00 00";
    for (int i = 0; i < length - 8; ++i)
        hex += " 41";
    return hex + " F7";
}

TEST_F(MessageFiles, RefusedFilesLeaveTheEngineExactlyAsItWas) {
    const std::string hiText = "F0 41 10 45 12 10 00 00 48 69 00 F7";
    // The 10-byte text has one character and no checksum slot. Page addresses 06 00, 01 20 and 00
    // 00 are refused, though pages at 05 40 and 01 40 are taken in later tests. The 75-byte page
    // is the 74-byte one plus a 00. A Y start of 30 is refused, while 10 is taken later. blank.txt
    // fails because only its empty first line is read.
    const Refusal table[] = {
        {"Y text while R", "y.syx", "F0 43 10 4C 06 00 00 41 F7", MessageKind::Text, 0},
        {"R text while Y", "r.txt", hiText, MessageKind::Text, 1},
        {"10-byte binary text", "ten.syx", "F0 41 10 45 12 10 00 00 48 F7", MessageKind::Text, 0},
        {"10-pair hex text", "ten.txt", "F0 41 10 45 12 10 00 00 48 F7", MessageKind::Text, 0},
        {"43-byte binary text", "big.syx", textHexOfLength(43), MessageKind::Text, 0},
        {"41-byte binary Y text", "bigy.syx", yTextHexOfLength(41), MessageKind::Text, 1},
        {"no F7", "nof7.syx", "F0 41 10 45 12 10 00 00 48 69 00 00", MessageKind::Text, 0},
        {"wrong address", "addr.syx", "F0 41 10 45 12 10 01 00 48 69 00 F7", MessageKind::Text, 0},
        {"wrong maker", "maker.txt", "F0 42 10 45 12 10 00 00 48 69 00 F7", MessageKind::Text, 0},
        {"lower-case hex", "lower.txt", "f0 41 10 45 12 10 00 00 48 69 00 F7", MessageKind::Text,
         0},
        {"upper-case suffix", "hi.TXT", hiText, MessageKind::Text, 0},
        {"mixed-case suffix", "hi.Syx", hiText, MessageKind::Text, 0},
        {"empty hex file", "empty.txt", "", MessageKind::Text, 0},
        {"empty line first", "blank.txt", "\n" + hiText, MessageKind::Text, 0},
        {"page 10 06 00", "p6.syx", rolandPageHex("06 00"), MessageKind::Page, 0},
        {"page 10 01 20", "p20.txt", rolandPageHex("01 20"), MessageKind::Page, 0},
        {"page 10 00 00", "p0.txt", rolandPageHex("00 00"), MessageKind::Page, 0},
        {"R page 10 bytes", "short.txt", "F0 41 10 45 12 10 01 00 1F F7", MessageKind::Page, 0},
        {"R page 75 bytes", "long.syx", rolandPageHex("01 00") + " 00", MessageKind::Page, 0},
        {"Y page start 30H", "y30.txt", "F0 43 10 4C 07 00 30 7F F7", MessageKind::Page, 1},
        {"Y page 8 bytes", "y8.syx", "F0 43 10 4C 07 00 00 F7", MessageKind::Page, 1},
        {"Y text as page", "yt.txt", "F0 43 10 4C 06 00 00 41 F7", MessageKind::Page, 1},
        {"F7 too early in page", "early.txt", "F0 41 F7 45 12 10 01 00 1F 1F 1F 00 F7",
         MessageKind::Page, 0},
    };
    for (const Refusal& r : table) {
        // A fresh engine per case, with every page patterned, the editor open on page 2 and the
        // case's format. A partial change to any of these shows up in the image comparison.
        DisplayEngine subject;
        subject.sysexFormat = SysexFormat(r.sysexFormat);
        fillPagesWithPattern(subject);
        subject.editPage = 2;
        subject.editorOpen = true;
        const std::string path = scratch.file(r.fileName);
        // The suffix decides how content reaches disk: .syx files get decoded bytes, and every
        // other name, including the mixed-case suffixes of type None, gets the text itself.
        if (messageFileType(path.c_str()) == MessageFileType::Binary)
            writeBytes(path, bytesOf(r.content));
        else
            writeText(path, r.content);
        // engineImage snapshots the whole engine state, so the later image must match it exactly.
        const auto before = engineImage(subject);
        const bool taken = r.kind == MessageKind::Text ? importTextFile(subject, path.c_str())
                                                       : importPageFile(subject, path.c_str());
        EXPECT_FALSE(taken) << r.name;
        EXPECT_EQ(engineImage(subject), before) << r.name;
    }
}

// Both a path that does not exist and a directory named like a hex file must be refused without
// touching the engine.
TEST_F(MessageFiles, MissingFileAndDirectoryAreRefused) {
    const auto before = engineImage(engine);
    EXPECT_FALSE(importTextFile(engine, scratch.file("absent.syx").c_str()));
    std::filesystem::create_directory(scratch.file("folder.txt"));
    EXPECT_FALSE(importPageFile(engine, scratch.file("folder.txt").c_str()));
    EXPECT_EQ(engineImage(engine), before);
}

#ifndef _WIN32
TEST_F(MessageFiles, NamedPipeIsRefusedWithoutBlocking) {
    const std::string path = scratch.file("pipe.syx");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a pipe would wait for the other end forever, in either direction.
    EXPECT_FALSE(importPageFile(engine, path.c_str()));
    EXPECT_FALSE(exportPageFile(engine, path.c_str()));
    // The same pipe again, this time through the text export.
    EXPECT_FALSE(exportTextFile(engine, scratch.file("pipe.syx").c_str()));
}
#endif

// The file addresses 05 40, yet its rows land in edit page 2. The 1F bytes fill every row to FFFF,
// page 9 keeps its default zero, only bit 2 of pagesChanged is set, the stored hex is rebuilt with
// address 10 02 00 from the edit page, and shownPage becomes -1.
TEST_F(MessageFiles, RolandPageGoesToTheEditPageWhateverItsAddress) {
    engine.editPage = 2;
    const std::string path = scratch.file("page10.txt");
    writeText(path, rolandPageHex("05 40"));
    EXPECT_TRUE(importPageFile(engine, path.c_str()));
    for (int row = 0; row < kPageRows; ++row)
        EXPECT_EQ(engine.dotPages[2][row], 0xFFFFu) << row;
    EXPECT_EQ(engine.dotPages[9][0], 0u);
    EXPECT_EQ(engine.pagesChanged, 1u << 2);
    EXPECT_EQ(std::string(engine.pageMessageHex).substr(0, 24), "F0 41 10 45 12 10 02 00 ");
    EXPECT_EQ(engine.shownPage, -1);
}

TEST_F(MessageFiles, ShortRolandPageKeepsTheDotsItDoesNotCarry) {
    engine.editPage = 1;
    for (int row = 0; row < kPageRows; ++row)
        engine.dotPages[1][row] = 0xFFFF;
    const std::string path = scratch.file("short.syx");
    // 11 bytes: one data byte (row 0, columns 0..4 dark).
    writeBytes(path, {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x01, 0x40, 0x00, 0x00, 0xF7});
    EXPECT_TRUE(importPageFile(engine, path.c_str()));
    // A zero data byte clears columns 0 to 4, which are bits 15 to 11: FFFF without F800 is 07FF.
    // Rows the message does not reach keep FFFF.
    EXPECT_EQ(engine.dotPages[1][0], 0x07FFu);
    EXPECT_EQ(engine.dotPages[1][1], 0xFFFFu);
}

TEST_F(MessageFiles, ExportedFilesHaveTheExactBytes) {
    struct Export {
        const char* name;
        int32_t sysexFormat;
        MessageKind kind;
        const char* fileName;
        size_t length;
    };
    // Hex files spend three characters per byte. The R page (74 bytes) gives 221 with no trailing
    // space, R text (20) gives 59 and Y text (18) gives 53. The Y page (56) gives 168, a trailing
    // space included.
    const Export table[] = {
        {"R page hex", 0, MessageKind::Page, "rp.txt", 221},
        {"Y page hex", 1, MessageKind::Page, "yp.txt", 168},
        {"R text hex", 0, MessageKind::Text, "rt.txt", 59},
        {"Y text hex", 1, MessageKind::Text, "yt.txt", 53},
        {"R page binary", 0, MessageKind::Page, "rp.syx", 74},
        {"Y page binary", 1, MessageKind::Page, "yp.syx", 56},
        {"R text binary", 0, MessageKind::Text, "rt.syx", 20},
        {"Y text binary", 1, MessageKind::Text, "yt.syx", 18},
    };
    for (const Export& e : table) {
        DisplayEngine subject;
        subject.sysexFormat = SysexFormat(e.sysexFormat);
        // Re-applies the engine's own device id; the binary expectations read the engine's message
        // buffers after the export.
        setDeviceId(subject, subject.deviceId);
        const std::string path = scratch.file(e.fileName);
        // 500 bytes is longer than any export, so an untruncated tail would change the size.
        writeText(path, std::string(500, 'x')); // an export truncates
        const bool written = e.kind == MessageKind::Page ? exportPageFile(subject, path.c_str())
                                                         : exportTextFile(subject, path.c_str());
        EXPECT_TRUE(written) << e.name;
        const std::string file = readWholeFile(path);
        EXPECT_EQ(file.size(), e.length) << e.name;
        const bool binary = messageFileType(path.c_str()) == MessageFileType::Binary;
        // A binary file must hold exactly the first length bytes of the engine's message buffer,
        // and a hex file exactly the engine's hex string.
        const std::string expected =
            e.kind == MessageKind::Page
                ? (binary
                       ? std::string(reinterpret_cast<const char*>(subject.pageMessage), e.length)
                       : std::string(subject.pageMessageHex))
                : (binary
                       ? std::string(reinterpret_cast<const char*>(subject.textMessage), e.length)
                       : std::string(subject.textMessageHex));
        EXPECT_EQ(file, expected) << e.name;
    }
    DisplayEngine yFormat;
    yFormat.sysexFormat = SysexFormat::YFormat;
    const std::string path = scratch.file("space.txt");
    exportPageFile(yFormat, path.c_str());
    // 56 pairs at three characters each, the last followed by a space, make 168.
    EXPECT_EQ(readWholeFile(path).back(), ' ');
    DisplayEngine rFormat;
    exportTextFile(rFormat, path.c_str());
    // Writes the default text "Input Text" over the page file at the same path. Checksum: 10 hex
    // plus the ten character codes sum to 997; 997 mod 128 is 101, and 128 - 101 = 27 = 1B.
    EXPECT_EQ(readWholeFile(path), "F0 41 10 45 12 10 00 00 49 6E 70 75 74 20 54 65 78 74 1B F7");
}

// For each format and file type, a page and a text go from one engine to another with the same
// format and edit page. R uses page 6, Y page 0, the page a Y import fills in a test below. Dots,
// text and both rebuilt hex strings must match.
TEST_F(MessageFiles, ExportThenImportGivesTheSameFields) {
    for (const int32_t format : {0, 1}) {
        for (const char* name : {"round.syx", "round.txt"}) {
            DisplayEngine source;
            source.sysexFormat = SysexFormat(format);
            source.editPage = format == 0 ? 6 : 0;
            fillPagesWithPattern(source);
            // Every character here is printable, and 13 fit well within 32, so the text must
            // survive unchanged.
            std::strcpy(source.messageText, "Round trip ~!");
            const std::string pagePath = scratch.file(std::string("page-") + name);
            const std::string textPath = scratch.file(std::string("text-") + name);
            ASSERT_TRUE(exportPageFile(source, pagePath.c_str()));
            ASSERT_TRUE(exportTextFile(source, textPath.c_str()));

            DisplayEngine target;
            target.sysexFormat = SysexFormat(format);
            target.editPage = source.editPage;
            EXPECT_TRUE(importPageFile(target, pagePath.c_str())) << format << name;
            EXPECT_TRUE(importTextFile(target, textPath.c_str())) << format << name;
            EXPECT_EQ(std::memcmp(target.dotPages[source.editPage],
                                  source.dotPages[source.editPage], sizeof source.dotPages[0]),
                      0)
                << format << name;
            EXPECT_STREQ(target.messageText, source.messageText);
            EXPECT_STREQ(target.pageMessageHex, source.pageMessageHex);
            EXPECT_STREQ(target.textMessageHex, source.textMessageHex);
        }
    }
}

TEST_F(MessageFiles, PathWithNonAsciiCharactersOpensThatFile) {
    const std::string path = scratch.file("Grüße ページ.txt");
    std::strcpy(engine.messageText, "Unicode");
    ASSERT_TRUE(exportTextFile(engine, path.c_str()));
    // The exported file must exist under the very name given.
    EXPECT_TRUE(std::filesystem::exists(testing::utf8Path(path)));
    // A neighbour with the same name in another normalisation must not be the one read.
    writeText(scratch.file("Gru\xCC\x88\xC3\x9F"
                           "e ページ.txt"),
              "F0 41 10 45 12 10 00 00 58 00 F7");
    DisplayEngine target;
    EXPECT_TRUE(importTextFile(target, path.c_str()));
    EXPECT_STREQ(target.messageText, "Unicode");
}

#ifndef _WIN32
TEST_F(MessageFiles, ExportReportsAFailedWrite) {
    // A file-size limit below the message's length makes the write itself fail
    // after the file was opened, as a full disk would.
    rlimit saved{};
    // The saved limits and handler are put back before any expectation runs.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // A 16-byte soft limit is below both exports of a default R engine: the 74-byte binary page
    // and the 59-character hex text.
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool pageWritten = exportPageFile(engine, scratch.file("limited.syx").c_str());
    const bool textWritten = exportTextFile(engine, scratch.file("limited.txt").c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    EXPECT_FALSE(pageWritten);
    EXPECT_FALSE(textWritten);

    // The folder does not exist, so nothing can be opened there.
    EXPECT_FALSE(exportTextFile(engine, scratch.file("no/such/folder.txt").c_str()));
    // A device is not a file an export creates or replaces.
    const std::string device = scratch.file("full.syx");
    std::filesystem::create_symlink("/dev/full", device);
    EXPECT_FALSE(exportPageFile(engine, device.c_str()));
}
#endif

#ifndef _WIN32
TEST_F(MessageFiles, AFailedExportLeavesTheFileThatWasThere) {
    // A full disk, played by a file-size limit in a child process: the export fails
    // and the 1,000 bytes that were there stay, with no temporary file left beside.
    for (const char* name : {"old.syx", "old.txt"}) {
        for (const bool page : {true, false}) {
            SCOPED_TRACE(std::string(name) + (page ? " page" : " text"));
            const std::string path = scratch.file(name);
            const std::string before(1000, 'x');
            writeText(path, before);
            // Forking keeps the file-size limit in the child. Exit 0 means the export reported
            // failure, 1 that it claimed success, and _exit skips test teardown in the child.
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit tiny{16, 16};
                setrlimit(RLIMIT_FSIZE, &tiny);
                const bool written = page ? exportPageFile(engine, path.c_str())
                                          : exportTextFile(engine, path.c_str());
                _exit(written ? 1 : 0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the export claimed success";
            EXPECT_EQ(readWholeFile(path), before);
            // Any name starting with a dot counts as a leftover temporary file.
            for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
                EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        }
    }
}

// Through a symlink, the link must stay a link, the real file must get exactly the exportContent
// bytes, and its 0640 mode must survive the replacement.
TEST_F(MessageFiles, AnExportReplacesTheFileALinkNamesAndKeepsItsPermissions) {
    fillPagesWithPattern(engine);
    const std::string real = scratch.file("real.syx");
    const std::string link = scratch.file("link.syx");
    writeText(real, std::string(1000, 'x'));
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(exportPageFile(engine, link.c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readWholeFile(real),
              exportContent(engine, MessageKind::Page, MessageFileType::Binary));
    struct stat info {};
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}
#endif

#ifndef _WIN32
// The identity of a user who may not write a folder root made, for the cases that need
// one when the tests run as root (root writes every folder).
constexpr uid_t kOtherUser = 65534;

// Gives 0 when stat fails.
ino_t inodeOf(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}
#endif

// 0 written, 1 refused with a reason, 2 refused without one.
int exportPage(const std::string& path, const std::string& content) {
    ExportFile file;
    // commit runs only after a successful open; error() then separates a refusal with a reason
    // from one without.
    const bool written = file.open(path.c_str(), MessageFileType::Binary) && file.commit(content);
    return written ? 0 : file.error().empty() ? 2 : 1;
}

TEST_F(MessageFiles, ExportsToTargetsThatAreNotPlain) {
    fillPagesWithPattern(engine);
    const std::string content = exportContent(engine, MessageKind::Page, MessageFileType::Binary);
    const std::string old(1000, 'x');
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        // Makes the target in the case's own folder; gives the path exported to.
        std::function<std::string(const fs::path& folder)> prepare;
        bool lockedFolder; // no new file can be made in the folder
        bool written;
        std::function<void(const fs::path& folder)> check;
    };
    [[maybe_unused]] const std::string longName =
        std::string(251, 'n') + ".syx"; // 255 bytes, the usual limit
    // Each case prepares its own target and later checks what is left on disk.
    const Case cases[] = {
        {"a read-only file is refused and left as it was",
         [&](const fs::path& folder) {
             writeText((folder / "ro.syx").string(), old);
             fs::permissions(folder / "ro.syx",
                             fs::perms::owner_write | fs::perms::group_write |
                                 fs::perms::others_write,
                             fs::perm_options::remove);
             return (folder / "ro.syx").string();
         },
         false, false,
         [&](const fs::path& folder) {
             EXPECT_EQ(readWholeFile((folder / "ro.syx").string()), old);
             // Windows removes no read-only file.
             fs::permissions(folder / "ro.syx", fs::perms::owner_write, fs::perm_options::add);
         }},
#ifndef _WIN32
        // Windows paths this long need another form of path altogether.
        {"a new name at the system's length limit",
         [&](const fs::path& folder) { return (folder / longName).string(); }, false, true,
         [&](const fs::path& folder) {
             EXPECT_EQ(readWholeFile((folder / longName).string()), content);
         }},
        {"an existing name at the system's length limit",
         [&](const fs::path& folder) {
             writeText((folder / longName).string(), old);
             return (folder / longName).string();
         },
         false, true,
         [&](const fs::path& folder) {
             EXPECT_EQ(readWholeFile((folder / longName).string()), content);
         }},
        {"a writable file in a folder that is not is written where it is",
         [&](const fs::path& folder) {
             writeText((folder / "in.syx").string(), old);
             return (folder / "in.syx").string();
         },
         true, true,
         [&](const fs::path& folder) {
             EXPECT_EQ(readWholeFile((folder / "in.syx").string()), content);
         }},
        {"a new file in a folder that is not writable is refused",
         [&](const fs::path& folder) { return (folder / "new.syx").string(); }, true, false,
         [&](const fs::path& folder) { EXPECT_FALSE(fs::exists(folder / "new.syx")); }},
        {"a dangling link stays a link and the file it names is made",
         [&](const fs::path& folder) {
             fs::create_directory(folder / "elsewhere");
             fs::create_symlink("elsewhere/made.syx", folder / "link.syx");
             return (folder / "link.syx").string();
         },
         false, true,
         [&](const fs::path& folder) {
             EXPECT_TRUE(fs::is_symlink(folder / "link.syx"));
             EXPECT_EQ(readWholeFile((folder / "elsewhere/made.syx").string()), content);
         }},
        {"a link to a link to a file",
         [&](const fs::path& folder) {
             writeText((folder / "real.syx").string(), old);
             fs::create_symlink(folder / "real.syx", folder / "middle.syx");
             fs::create_symlink("middle.syx", folder / "first.syx");
             return (folder / "first.syx").string();
         },
         false, true,
         [&](const fs::path& folder) {
             EXPECT_TRUE(fs::is_symlink(folder / "first.syx"));
             EXPECT_TRUE(fs::is_symlink(folder / "middle.syx"));
             EXPECT_EQ(readWholeFile((folder / "real.syx").string()), content);
         }},
        {"links in a loop are refused",
         [&](const fs::path& folder) {
             fs::create_symlink("b.syx", folder / "a.syx");
             fs::create_symlink("a.syx", folder / "b.syx");
             return (folder / "a.syx").string();
         },
         false, false,
         [&](const fs::path& folder) {
             EXPECT_TRUE(fs::is_symlink(folder / "a.syx"));
             EXPECT_TRUE(fs::is_symlink(folder / "b.syx"));
         }},
        {"a file of two names stays one file",
         [&](const fs::path& folder) {
             writeText((folder / "one.syx").string(), old);
             fs::create_hard_link(folder / "one.syx", folder / "two.syx");
             return (folder / "one.syx").string();
         },
         false, true,
         [&](const fs::path& folder) {
             EXPECT_EQ(readWholeFile((folder / "one.syx").string()), content);
             EXPECT_EQ(readWholeFile((folder / "two.syx").string()), content);
             EXPECT_EQ(inodeOf(folder / "one.syx"), inodeOf(folder / "two.syx"));
         }},
#endif
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A numbered folder per case keeps each case's files apart.
        const fs::path folder = scratch.path() / std::to_string(++number);
        fs::create_directory(folder);
        const std::string path = c.prepare(folder);
        int result = -1;
#ifdef _WIN32
        result = exportPage(path, content);
#else
        const bool root = geteuid() == 0;
        // Starts each case from a folder its owner may write.
        chmod(folder.c_str(), 0755);
        if (c.lockedFolder) {
            // Root ignores folder modes. So the folder stays root's at 0755 and its entries go to
            // kOtherUser; running as that user, the child can write those files but cannot create
            // new names. lchown changes a link itself, not its target.
            if (root) {
                // Another user's folder, holding a file that user may write.
                for (const auto& entry : fs::directory_iterator(folder))
                    ASSERT_EQ(lchown(entry.path().c_str(), kOtherUser, kOtherUser), 0);
            } else {
                ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
            }
        }
        // Flushes stdio so buffered output is not written twice, once by each process.
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group is dropped first, because after setuid to an unprivileged user setgid
            // would be refused. Exit 3 fails the later expectation.
            if (c.lockedFolder && root && (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0))
                _exit(3);
            _exit(exportPage(path, content));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Restores the mode so later cases, the checks and scratch cleanup can work in the folder.
        chmod(folder.c_str(), 0755);
        ASSERT_TRUE(WIFEXITED(status));
        result = WEXITSTATUS(status);
#endif
        // A refusal with an empty error counts as 2 and fails here.
        EXPECT_EQ(result, c.written ? 0 : 1) << "0 written, 1 refused with a reason";
        c.check(folder);
        // No temporary file left beside the target.
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

#ifndef _WIN32
TEST_F(MessageFiles, AFileWrittenWhereItIsThatFailsPartWaySaysSo) {
    // A file of two names is written where it is; a file-size limit in a child process
    // stops the write after 16 bytes, as a full disk could.
    fillPagesWithPattern(engine);
    const std::string path = scratch.file("one.syx");
    // An 8-byte file with a second name, which the hard-link case shows is written in place.
    writeText(path, std::string(8, 'x'));
    std::filesystem::create_hard_link(path, scratch.file("two.syx"));
    // The default engine is R format, so this is the 74-byte page; the limit stops it after 16
    // bytes.
    const std::string content = exportContent(engine, MessageKind::Page, MessageFileType::Binary);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny{16, 16};
        setrlimit(RLIMIT_FSIZE, &tiny);
        ExportFile file;
        if (!file.open(path.c_str(), MessageFileType::Binary))
            _exit(2);
        if (file.commit(content))
            _exit(3);
        // Exit 0 only when the error warns that the file may be incomplete.
        _exit(file.error().find("may now be incomplete") != std::string::npos ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2 not opened, 3 claimed success, 4 not told";
}
#endif

TEST_F(MessageFiles, ExportToAPathOfNeitherTypeWritesNothing) {
    // Mixed-case or unknown suffixes make both exports refuse, and no file may be created.
    for (const char* name : {"page.TXT", "page.Syx", "page.mid", "page.tx"}) {
        const std::string path = scratch.file(name);
        EXPECT_FALSE(exportPageFile(engine, path.c_str())) << name;
        EXPECT_FALSE(exportTextFile(engine, path.c_str())) << name;
        EXPECT_FALSE(std::filesystem::exists(path)) << name;
    }
}

TEST_F(MessageFiles, HexLineBeyondTheMaximumIsReadUpToIt) {
    // 50 pairs: only the first 42 count, and they hold no F7, so the text is refused.
    std::string line = "F0 41 10 45 12 10 00 00";
    // 8 header pairs and 42 'A' pairs come before the F7, so the first 42 pairs read are the
    // header and 34 A's, with no F7 among them.
    for (int i = 0; i < 42; ++i)
        line += " 41";
    line += " F7";
    const std::string path = scratch.file("wide.txt");
    writeText(path, line);
    EXPECT_FALSE(importTextFile(engine, path.c_str()));
}

TEST_F(MessageFiles, YFormatPageHexRoundTripAndStartPosition) {
    engine.sysexFormat = SysexFormat::YFormat;
    fillPagesWithPattern(engine);
    const std::string path = scratch.file("y.txt");
    ASSERT_TRUE(exportPageFile(engine, path.c_str()));
    const std::string exported = readWholeFile(path);
    // The exported page starts at position 00.
    EXPECT_EQ(exported.substr(0, 21), "F0 43 10 4C 07 00 00 ");

    DisplayEngine target;
    target.sysexFormat = SysexFormat::YFormat;
    // Preset to 30 hex and 1 after the import, so the import replaces the mask with page 0's bit
    // instead of adding to it.
    target.pagesChanged = 0x30;
    EXPECT_TRUE(importPageFile(target, path.c_str()));
    EXPECT_EQ(std::memcmp(target.dotPages[0], engine.dotPages[0], sizeof engine.dotPages[0]), 0);
    EXPECT_EQ(target.pagesChanged, 1u);

    // Start position 16 writes data byte j to position 16 + j.
    writeText(path, "F0 43 10 4C 07 00 10 7F F7");
    DisplayEngine shifted;
    shifted.sysexFormat = SysexFormat::YFormat;
    EXPECT_TRUE(importPageFile(shifted, path.c_str()));
    // 7F carries seven set bits, and 01FC is bits 2 to 8 set.
    EXPECT_EQ(shifted.dotPages[0][0], 0x01FCu); // columns 7..13 of row 0
}

TEST_F(MessageFiles, PageAndShowExportShowsTheEditPageWhenPlayed) {
    struct Case {
        int32_t editPage;
        int8_t deviceId;
    };
    // Edit pages 0, 4 and 9 with device ids 17, -1 and 31.
    for (const Case c : {Case{0, 17}, Case{4, -1}, Case{9, 31}}) {
        SCOPED_TRACE(c.editPage);
        DisplayEngine author;
        fillPagesWithPattern(author);
        author.editPage = c.editPage;
        setDeviceId(author, c.deviceId);
        const std::string hex = exportPageAndShowContent(author, MessageFileType::HexText);
        const std::string raw = exportPageAndShowContent(author, MessageFileType::Binary);

        // Each hex line, and the binary messages one after another, played to a
        // display that answers any device.
        const size_t lineEnd = hex.find('\n');
        ASSERT_NE(lineEnd, std::string::npos);
        EXPECT_EQ(hex.substr(0, lineEnd), std::string(author.pageMessageHex));
        // Exactly one newline, so the second line has no line end of its own.
        EXPECT_EQ(hex.find('\n', lineEnd + 1), std::string::npos);
        std::vector<Bytes> fromHex;
        for (const std::string& line : {hex.substr(0, lineEnd), hex.substr(lineEnd + 1)}) {
            Bytes bytes(kPageMessageSize);
            // Each line is read up to kPageMessageSize pairs.
            bytes.resize(size_t(parseHexPairs(line, kPageMessageSize, bytes.data())));
            fromHex.push_back(bytes);
        }
        const Bytes rawBytes(raw.begin(), raw.end());
        // The binary file is the page message followed directly by the show message, with nothing
        // between them.
        EXPECT_EQ(fromHex[0], Bytes(rawBytes.begin(), rawBytes.begin() + kPageMessageSize));
        EXPECT_EQ(fromHex[1], Bytes(rawBytes.begin() + kPageMessageSize, rawBytes.end()));
        ASSERT_EQ(fromHex[1].size(), size_t(kShowPageMessageSize));
        // A real module checks the sum of address, data and checksum.
        uint32_t sum = 0;
        // Bytes 5 to 9 of the show message.
        for (size_t i = 5; i < 10; ++i)
            sum += fromHex[1][i];
        EXPECT_EQ(sum % 128, 0u);

        DisplayEngine player;
        // Device -1 here lets the player take the author's messages whatever id they carry.
        setDeviceId(player, -1);
        for (const Bytes& message : fromHex)
            decodeRolandSysex(player, message.data() + 1, int32_t(message.size()) - 1, 0);
        EXPECT_EQ(player.shownPage, c.editPage);
        for (int r = 0; r < kPageRows; ++r)
            EXPECT_EQ(player.dotPages[c.editPage][r], author.dotPages[c.editPage][r]);
    }
}

// In Y format there is no separate show message, so page-and-show must equal the plain page export
// for both file types.
TEST_F(MessageFiles, PageAndShowExportInYFormatIsThePageAlone) {
    fillPagesWithPattern(engine);
    engine.sysexFormat = SysexFormat::YFormat;
    for (const MessageFileType type : {MessageFileType::HexText, MessageFileType::Binary})
        EXPECT_EQ(exportPageAndShowContent(engine, type),
                  exportContent(engine, MessageKind::Page, type));
}

TEST(StoreMessageText, ReplacesUnprintableBytesAndClearsTheRest) {
    DisplayEngine engine;
    const uint8_t bytes[] = {'O', 'K', 0x1F, 0x7F, 0x80, 0xFF, ' '};
    // 1F, 80 and FF become spaces and 7F is kept; past the seven bytes the buffer is zero up to
    // kMessageTextSize.
    storeMessageText(engine, bytes, 7);
    EXPECT_EQ(std::string(engine.messageText, kMessageTextSize),
              std::string("OK \x7F   ") + std::string(kMessageTextSize - 7, '\0'));
    // A negative length leaves the text empty.
    storeMessageText(engine, bytes, -3);
    EXPECT_STREQ(engine.messageText, "");
    encodeTextMessage(engine);
    // The empty text is encoded as a single 20 byte, and its checksum is 128 - (10 + 20 hex = 48)
    // = 80 = 50 hex.
    EXPECT_STREQ(engine.textMessageHex, "F0 41 10 45 12 10 00 00 20 50 F7");
}

} // namespace
} // namespace lumipane
