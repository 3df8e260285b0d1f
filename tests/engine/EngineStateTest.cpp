/*
 * Tests saving and loading the engine's state record through StateStream. The record is 9 header
 * bytes, then ten pages of 16 rows stored as 320 little-endian 16-bit words, then 3 trailing
 * bytes; the edit page is the last byte, at 331. MemoryStream stands in for the host, with
 * optional short transfers and failures. The tests cover exact record bytes, round trips, clamping
 * of damaged settings, version handling, and refused loads that leave the engine byte-for-byte
 * unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

#include "Commands.h"
#include "EngineState.h"
#include "EngineTestFixtures.h"
#include "LcdColors.h"
#include "SysexCodec.h"

namespace lumipane {
namespace {

using testing::engineImage;
using testing::fillPagesWithPattern;
using Bytes = std::vector<uint8_t>;

// A host stream in memory. `failAfter` makes every call after that many bytes
// fail; `chunk` limits how much one call moves, as some hosts' streams do.
class MemoryStream final : public StateStream {
  public:
    explicit MemoryStream(Bytes content = {}) : bytes(std::move(content)) {}

    // Copies the smallest of the request, the chunk limit, the bytes left and the bytes left
    // before failAfter. At the end of the data it returns 0, not -1, so a truncated record shows
    // up as a read that stops early.
    int32_t read(uint8_t* out, int32_t count) override {
        if (position >= failAfter)
            return -1;
        const int32_t n =
            std::min({count, chunk, int32_t(bytes.size()) - position, failAfter - position});
        std::copy_n(bytes.begin() + position, n, out);
        position += n;
        return n;
    }
    // Appends at most `chunk` bytes per call, so a caller must loop to write a whole record. Once
    // `failAfter` bytes are stored, every later call returns -1.
    int32_t write(const uint8_t* in, int32_t count) override {
        if (int32_t(bytes.size()) >= failAfter)
            return -1;
        const int32_t n = std::min({count, chunk, failAfter - int32_t(bytes.size())});
        bytes.insert(bytes.end(), in, in + n);
        return n;
    }

    Bytes bytes;
    int32_t position = 0;
    int32_t failAfter = 1 << 30;
    int32_t chunk = 1 << 30;
};

// Fails the calling test if saving a record reports anything but Ok.
Bytes savedBytes(const DisplayEngine& engine) {
    MemoryStream stream;
    EXPECT_EQ(saveState(engine, stream), StateResult::Ok);
    return stream.bytes;
}

Bytes newEngineRecord() {
    DisplayEngine engine;
    return savedBytes(engine);
}

StateResult load(DisplayEngine& engine, const Bytes& record) {
    MemoryStream stream(record);
    return loadState(engine, stream);
}

// Bytes 1 to 5 hold the defaults checked elsewhere: format 0, device 16, colour 0, contrast 12,
// display time index 7.
TEST(EngineState, NewEngineSavesTheDefaultRecord) {
    Bytes expected = {0x02, 0x00, 0x10, 0x00, 0x0C, 0x07, 0x01, 0x00, 0x00};
    expected.resize(9 + 320, 0x00);
    expected.insert(expected.end(), {0x10, 0x00, 0x00});
    EXPECT_EQ(newEngineRecord(), expected);
}

// Each page takes 32 bytes, with row r at offset 2*r. Page 3 row 5 is at 9+96+10 = 115, and page 9
// row 15 is at 9+288+30 = 327, the last dot byte.
TEST(EngineState, DotRowsAreStoredLowByteFirst) {
    DisplayEngine engine;
    engine.dotPages[0][0] = 0x8001;
    engine.dotPages[3][5] = 0x1234;
    engine.dotPages[9][15] = 0xFFFF;
    const Bytes record = savedBytes(engine);
    EXPECT_EQ(record[9], 0x01);
    EXPECT_EQ(record[10], 0x80);
    EXPECT_EQ(record[9 + 32 * 3 + 2 * 5], 0x34);
    EXPECT_EQ(record[9 + 32 * 3 + 2 * 5 + 1], 0x12);
    EXPECT_EQ(record[327], 0xFF);
    EXPECT_EQ(record[328], 0xFF);
}

TEST(EngineState, SaveThenLoadRestoresEverySavedField) {
    DisplayEngine source;
    source.sysexFormat = SysexFormat::RFormat;
    setDeviceId(source, 23);
    source.lcdColor = 13;
    source.lcdContrast = 3;
    setDisplayTimeIndex(source, 11);
    source.levelMeterOn = 0;
    source.levelMeterType = 6;
    setPeakMode(source, 3);
    fillPagesWithPattern(source);
    source.uiScreen = kScreenEditor;
    source.uiSubScreen = 1;
    source.editPage = 8;
    const Bytes record = savedBytes(source);

    DisplayEngine target;
    ASSERT_EQ(load(target, record), StateResult::Ok);
    // RFormat is value 0, so the default format round-trips.
    EXPECT_EQ(target.sysexFormat, SysexFormat(0));
    EXPECT_EQ(target.deviceId, 23);
    EXPECT_EQ(target.lcdColor, 13);
    EXPECT_EQ(target.lcdContrast, 3);
    EXPECT_EQ(target.displayTimeIndex, 11);
    EXPECT_EQ(target.levelMeterOn, 0);
    EXPECT_EQ(target.levelMeterType, 6);
    EXPECT_EQ(target.peakMode, 3);
    EXPECT_EQ(std::memcmp(target.dotPages, source.dotPages, sizeof source.dotPages), 0);
    EXPECT_EQ(target.uiScreen, kScreenEditor);
    EXPECT_EQ(target.uiSubScreen, 1);
    EXPECT_EQ(target.editPage, 8);
    // Saving the loaded engine reproduces the record exactly, so every saved byte is restored.
    EXPECT_EQ(savedBytes(target), record);

    // Derived values are rebuilt from the restored ones.
    EXPECT_EQ(std::bit_cast<uint32_t>(target.pageDisplayTime),
              std::bit_cast<uint32_t>(11.0f * kDisplayTimeStep));
    // Loading rebuilds the display times from the index, resets every channel's peak level to 1.2
    // and re-encodes both hex messages. The text message then carries the restored device ID, 0x17
    // = 23.
    EXPECT_EQ(target.textDisplayTime, target.pageDisplayTime);
    for (int c = 0; c < kChannelCount; ++c)
        EXPECT_EQ(target.peakLevels[c], 1.2f);
    encodePageMessage(source);
    EXPECT_STREQ(target.pageMessageHex, source.pageMessageHex);
    EXPECT_EQ(std::string(target.textMessageHex).substr(0, 9), "F0 41 17 ");
}

// Fields outside the record, such as message text, channel volumes, part levels and shownPage,
// keep their values through a load.
TEST(EngineState, LoadLeavesUnsavedFieldsAlone) {
    DisplayEngine engine;
    std::strcpy(engine.messageText, "Kept");
    engine.channels[4].volume = 3;
    engine.partLevels[2] = 0.5f;
    engine.shownPage = 4;
    ASSERT_EQ(load(engine, newEngineRecord()), StateResult::Ok);
    EXPECT_STREQ(engine.messageText, "Kept");
    EXPECT_EQ(engine.channels[4].volume, 3);
    EXPECT_EQ(engine.partLevels[2], 0.5f);
    EXPECT_EQ(engine.shownPage, 4);
}

struct FieldCase {
    const char* name;
    int offset;
    uint8_t value;
    int32_t sysexFormat; // expected after the load
    int32_t deviceId;
    int32_t editPage;
};

// Each case patches one byte of a default record. R-Format device IDs FF and 40H become -1, and
// 80H becomes 31. Format 81H becomes Y-Format, which drops device 16 to -1. An R-Format edit page
// above 9 is held at 9.
TEST(EngineState, RestoredSettingsAreBroughtIntoRange) {
    const FieldCase table[] = {
        {"device FF", 2, 0xFF, 0, -1, 0},
        {"device 40H in R-Format", 2, 0x40, 0, -1, 0},
        {"device 80H in R-Format", 2, 0x80, 0, 31, 0},
        {"format 81H", 1, 0x81, 1, -1, 0}, // device 16 is above the Y-Format range
        {"R-Format edit page 12", 331, 12, 0, 16, 9},
        {"R-Format edit page 9", 331, 9, 0, 16, 9},
    };
    for (const FieldCase& c : table) {
        Bytes record = newEngineRecord();
        record[size_t(c.offset)] = c.value;
        DisplayEngine engine;
        ASSERT_EQ(load(engine, record), StateResult::Ok) << c.name;
        EXPECT_EQ(engine.sysexFormat, SysexFormat(c.sysexFormat)) << c.name;
        EXPECT_EQ(engine.deviceId, c.deviceId) << c.name;
        EXPECT_EQ(engine.editPage, c.editPage) << c.name;
    }
    // In Y-Format the edit page is forced to 0, and device 5 stays because it is within 0..15. The
    // page message is rebuilt with that format's header.
    Bytes yRecord = newEngineRecord();
    yRecord[1] = 1;
    yRecord[2] = 5;
    yRecord[331] = 5;
    DisplayEngine engine;
    ASSERT_EQ(load(engine, yRecord), StateResult::Ok);
    EXPECT_EQ(engine.editPage, 0);
    EXPECT_EQ(engine.deviceId, 5);
    EXPECT_EQ(std::string(engine.pageMessageHex).substr(0, 9), "F0 43 15 ");
}

// Every reader of a setting finds it inside its table.
void expectEverySettingInRange(const DisplayEngine& engine, const char* what) {
    EXPECT_TRUE(engine.sysexFormat == SysexFormat::RFormat ||
                engine.sysexFormat == SysexFormat::YFormat)
        << what;
    // Device IDs range from -1 to 31 in R-Format and from -1 to 15 in Y-Format. Edit pages range
    // up to 9 in R-Format and only 0 in Y-Format.
    const int32_t deviceMax = engine.sysexFormat == SysexFormat::RFormat ? 31 : 15;
    EXPECT_GE(engine.deviceId, -1) << what;
    EXPECT_LE(engine.deviceId, deviceMax) << what;
    EXPECT_GE(engine.lcdColor, 0) << what;
    EXPECT_LT(engine.lcdColor, kLcdColorCount) << what;
    EXPECT_GE(engine.lcdContrast, 0) << what;
    EXPECT_LT(engine.lcdContrast, kContrastCount) << what;
    EXPECT_GE(engine.displayTimeIndex, 0) << what;
    EXPECT_LT(engine.displayTimeIndex, kDisplayTimeCount) << what;
    EXPECT_TRUE(engine.levelMeterOn == 0 || engine.levelMeterOn == 1) << what;
    EXPECT_GE(engine.levelMeterType, 0) << what;
    EXPECT_LT(engine.levelMeterType, kLevelMeterTypeCount) << what;
    EXPECT_GE(engine.peakMode, 0) << what;
    EXPECT_LT(engine.peakMode, kPeakModeCount) << what;
    EXPECT_TRUE(engine.uiScreen == kScreenMain || engine.uiScreen == kScreenMenu ||
                engine.uiScreen == kScreenEditor || engine.uiScreen == kScreenCredit)
        << what << " screen " << engine.uiScreen;
    EXPECT_TRUE(engine.uiSubScreen == 0 || engine.uiSubScreen == 1) << what;
    EXPECT_GE(engine.editPage, 0) << what;
    EXPECT_LE(engine.editPage, engine.sysexFormat == SysexFormat::RFormat ? 9 : 0) << what;
    // A restored dot row never keeps bits above the low 16.
    for (const auto& page : engine.dotPages)
        for (const uint32_t row : page)
            EXPECT_EQ(row & ~0xFFFFu, 0u) << what;
}

TEST(EngineState, DamagedRecordsNeverLeaveASettingOutsideItsTable) {
    DisplayEngine allOnes;
    ASSERT_EQ(load(allOnes, Bytes(kStateSize, 0xFF)), StateResult::Ok);
    expectEverySettingInRange(allOnes, "all FF");
    // An out-of-range value is held at the table's top, not wrapped around.
    EXPECT_EQ(allOnes.lcdColor, 15); // held at the top, not wrapped
    EXPECT_EQ(allOnes.peakMode, 3);

    // A fixed seed keeps the 200 random records the same on every run.
    std::mt19937 random(20261213);
    for (int trial = 0; trial < 200; ++trial) {
        Bytes record(kStateSize);
        for (uint8_t& byte : record)
            byte = uint8_t(random());
        // The version byte is kept between 2 and 255, so each record is accepted and its clamping
        // is exercised.
        record[0] = uint8_t(2 + random() % 254);
        DisplayEngine engine;
        ASSERT_EQ(load(engine, record), StateResult::Ok);
        expectEverySettingInRange(engine, ("random trial " + std::to_string(trial)).c_str());
    }
}

TEST(EngineState, OlderVersionIsRefusedAndNewerReadLikeTwo) {
    // Versions 0 and 1 are refused, and the engine's full byte image shows that nothing changed.
    for (const uint8_t version : {0, 1}) {
        Bytes record = newEngineRecord();
        record[0] = version;
        record[3] = 9;
        DisplayEngine engine;
        fillPagesWithPattern(engine);
        const auto before = engineImage(engine);
        EXPECT_EQ(load(engine, record), StateResult::False);
        EXPECT_EQ(engineImage(engine), before);
    }
    // A version above 2 is read with the version 2 layout. The extra byte is never read, so the
    // stream stops at kStateSize.
    Bytes record = newEngineRecord();
    record[0] = 3;
    record[3] = 9;
    record.push_back(0xAB); // whatever a later version appends
    DisplayEngine engine;
    MemoryStream stream(record);
    EXPECT_EQ(loadState(engine, stream), StateResult::Ok);
    EXPECT_EQ(engine.lcdColor, 9);
    EXPECT_EQ(stream.position, kStateSize);
}

// Format 1 with device 40H and colour 5 makes a record that differs from the defaults. Each
// truncated length must be refused without any field changing, so a load applies nothing until the
// whole record has been read.
TEST(EngineState, ShortOrFailingRecordsAreRefusedWithTheEngineUnchanged) {
    Bytes full = newEngineRecord();
    full[1] = 1;
    full[2] = 0x40;
    full[3] = 5;
    for (const size_t length :
         {size_t(0), size_t(1), size_t(3), size_t(9), size_t(200), size_t(kStateSize - 1)}) {
        DisplayEngine engine;
        fillPagesWithPattern(engine);
        const auto before = engineImage(engine);
        EXPECT_EQ(load(engine, Bytes(full.begin(), full.begin() + long(length))),
                  StateResult::False)
            << length;
        EXPECT_EQ(engineImage(engine), before) << length;
    }
    // Reads come in 7-byte pieces and fail at several points, including the last byte. Each
    // failure must leave the engine unchanged.
    for (const int32_t failAfter : {0, 4, 100, kStateSize - 1}) {
        DisplayEngine engine;
        const auto before = engineImage(engine);
        MemoryStream stream(full);
        stream.failAfter = failAfter;
        stream.chunk = 7;
        EXPECT_EQ(loadState(engine, stream), StateResult::False) << failAfter;
        EXPECT_EQ(engineImage(engine), before) << failAfter;
    }
}

// One-byte reads show that loadState keeps reading until it has the whole record.
TEST(EngineState, RecordReadInSmallPiecesIsTheSame) {
    DisplayEngine source;
    fillPagesWithPattern(source);
    source.lcdColor = 7;
    MemoryStream stream(savedBytes(source));
    stream.chunk = 1;
    DisplayEngine target;
    EXPECT_EQ(loadState(target, stream), StateResult::Ok);
    EXPECT_EQ(std::memcmp(target.dotPages, source.dotPages, sizeof source.dotPages), 0);
    EXPECT_EQ(target.lcdColor, 7);
}

// Each failing position makes saveState return False, with writes of up to 50 bytes.
TEST(EngineState, FailedOrShortWritesAreReported) {
    DisplayEngine engine;
    for (const int32_t failAfter : {0, 1, 100, kStateSize - 1}) {
        MemoryStream stream;
        stream.failAfter = failAfter;
        stream.chunk = 50;
        EXPECT_EQ(saveState(engine, stream), StateResult::False) << failAfter;
    }
    // Five-byte writes still produce the exact default record, so saveState retries after a short
    // write.
    MemoryStream pieces;
    pieces.chunk = 5;
    EXPECT_EQ(saveState(engine, pieces), StateResult::Ok);
    EXPECT_EQ(pieces.bytes, newEngineRecord());
}

} // namespace
} // namespace lumipane
