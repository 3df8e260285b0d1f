// The LV2 edition's state: the 332-byte record of the VST 3 edition, saved
// and restored through the LV2 state interface (by lilv as a host does, and
// directly), moving unchanged between the editions, and damaged records
// refused by both alike.

#include <gtest/gtest.h>

#include <cstring>

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include "Commands.h"
#include "EngineState.h"
#include "Lv2Host.h"
#include "PluginHarness.h"

namespace lumipane::test {
namespace {

class Lv2StateTest : public ::testing::Test {
  protected:
    // Settings and dot pages that differ from the defaults.
    static void changeEverything(DisplayEngine& engine) {
        engine.lcdColor = 3;
        engine.lcdContrast = 7;
        engine.peakMode = 2;
        for (int p = 0; p < kPageCount; ++p)
            for (int r = 0; r < kPageRows; ++r)
                engine.dotPages[p][r] = uint32_t(p * 31 + r * 7 + 1) & 0xFFFFu;
    }
    Lv2World world;
};

TEST_F(Lv2StateTest, LilvSavesTheRecordAndRestoresItIntoANewInstance) {
    Lv2Plugin saved(world);
    changeEverything(saved.engine());
    const std::vector<uint8_t> record = saved.saveRecord();
    ASSERT_EQ(record.size(), size_t(kStateSize));
    EXPECT_EQ(record[0], kStateVersion);

    LilvState* state = lilv_state_new_from_instance(
        world.plugin(), saved.instance(), world.urids().mapFeatureData(), nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    ASSERT_NE(state, nullptr);
    // Through the host's own serialisation, as a session file holds it.
    char* text =
        lilv_state_to_string(world.world(), world.urids().mapFeatureData(),
                             world.urids().unmapFeatureData(), state, "urn:test:state", nullptr);
    ASSERT_NE(text, nullptr);
    LilvState* reread =
        lilv_state_new_from_string(world.world(), world.urids().mapFeatureData(), text);
    lilv_free(text);
    lilv_state_free(state);
    ASSERT_NE(reread, nullptr);

    Lv2Plugin restored(world);
    lilv_state_restore(reread, restored.instance(), nullptr, nullptr, 0, nullptr);
    lilv_state_free(reread);
    EXPECT_EQ(restored.saveRecord(), record);
    EXPECT_EQ(std::memcmp(restored.engine().dotPages, saved.engine().dotPages,
                          sizeof saved.engine().dotPages),
              0);
    EXPECT_EQ(restored.engine().lcdColor, 3);
}

TEST_F(Lv2StateTest, RecordsMoveBetweenTheEditionsUnchanged) {
    auto module = loadBundle();
    ASSERT_TRUE(module);
    PluginHarness vst3Edition(*module);
    changeEverything(vst3Edition.engine());
    const std::vector<uint8_t> fromVst3 = vst3Edition.saveState();

    Lv2Plugin lv2Edition(world);
    ASSERT_EQ(lv2Edition.restoreRecord(fromVst3), LV2_STATE_SUCCESS);
    EXPECT_EQ(lv2Edition.saveRecord(), fromVst3);

    lv2Edition.engine().dotPages[9][15] = 0xBEEFu;
    const std::vector<uint8_t> fromLv2 = lv2Edition.saveRecord();
    PluginHarness back(*module);
    ASSERT_EQ(back.loadState(fromLv2), Steinberg::kResultOk);
    EXPECT_EQ(back.saveState(), fromLv2);
    EXPECT_EQ(back.engine().dotPages[9][15], 0xBEEFu);
}

TEST_F(Lv2StateTest, DamagedRecordsAreRefusedAsTheVst3EditionRefusesThem) {
    auto module = loadBundle();
    ASSERT_TRUE(module);
    Lv2Plugin good(world);
    changeEverything(good.engine());
    const std::vector<uint8_t> record = good.saveRecord();

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> version1 = record;
    version1[0] = 1;
    std::vector<uint8_t> version0 = record;
    version0[0] = 0;
    const Case cases[] = {
        {"version 1", version1},
        {"version 0", version0},
        {"cut short", std::vector<uint8_t>(record.begin(), record.begin() + 331)},
        {"one byte", {2}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lv2Plugin lv2Edition(world);
        PluginHarness vst3Edition(*module);
        const std::vector<uint8_t> lv2Before = lv2Edition.saveRecord();
        const std::vector<uint8_t> vst3Before = vst3Edition.saveState();
        EXPECT_EQ(lv2Edition.restoreRecord(c.bytes), LV2_STATE_ERR_UNKNOWN);
        EXPECT_EQ(vst3Edition.loadState(c.bytes), Steinberg::kResultFalse);
        // Refused before anything changed, in both editions.
        EXPECT_EQ(lv2Edition.saveRecord(), lv2Before);
        EXPECT_EQ(vst3Edition.saveState(), vst3Before);
    }

    // The record says how long the state is. An LV2 chunk longer than that (a
    // byte more, a megabyte of junk) is refused with the engine untouched; a
    // VST 3 stream is read to the record's end, as a host may hand its whole
    // file with more behind the record (HostHabitsTest).
    for (const size_t extra : {size_t(1), size_t(1) << 20}) {
        SCOPED_TRACE(extra);
        std::vector<uint8_t> longer = record;
        longer.resize(record.size() + extra, 0x55);
        Lv2Plugin lv2Edition(world);
        PluginHarness vst3Edition(*module);
        const std::vector<uint8_t> lv2Before = lv2Edition.saveRecord();
        EXPECT_EQ(lv2Edition.restoreRecord(longer), LV2_STATE_ERR_UNKNOWN);
        EXPECT_EQ(lv2Edition.saveRecord(), lv2Before);
        EXPECT_EQ(vst3Edition.loadState(longer), Steinberg::kResultOk);
        EXPECT_EQ(vst3Edition.saveState(), record);
    }
}

TEST_F(Lv2StateTest, APropertyOfAnotherTypeOrNoneLeavesTheEngineAlone) {
    Lv2Plugin plugin(world);
    const std::vector<uint8_t> before = plugin.saveRecord();
    std::vector<uint8_t> other = before;
    other[3] = 5;
    EXPECT_EQ(plugin.restoreRecord(other, world.urids().map(LV2_ATOM__String)),
              LV2_STATE_ERR_BAD_TYPE);
    EXPECT_EQ(plugin.restoreNothing(), LV2_STATE_ERR_NO_PROPERTY);
    EXPECT_EQ(plugin.saveRecord(), before);
}

} // namespace
} // namespace lumipane::test
