// The bundle's moduleinfo.json says what the loaded module's factory answers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "BundleSnapshots.h"
#include "ModuleInfo.h"
#include "PluginHarness.h"

using namespace Steinberg;

namespace lumipane::test {
namespace {

// Checks that the moduleinfo.json shipped in the bundle's Resources folder matches what the loaded
// factory reports. The file is compared byte for byte with moduleInfoJson built from the live
// factory, then searched for each class's CID and category text, then parsed with python3 when it
// is present, and the CID text layout is pinned on its own. moduleInfoPath and readFile supply the
// file's path and whole contents; a missing file reads as empty, which the first test reports as a
// failure.
std::string moduleInfoPath() {
    return std::string(LUMIPANE_BUNDLE_PATH) + "/Contents/Resources/moduleinfo.json";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // rdbuf streams the whole file into the string; if the open failed, nothing is written and the
    // result is empty.
    text << in.rdbuf();
    return text.str();
}

TEST(ModuleInfo, TheBundlesFileMatchesTheLoadedFactory) {
    auto module = loadBundle();
    ASSERT_TRUE(module);
    const std::string file = readFile(moduleInfoPath());
    ASSERT_FALSE(file.empty()) << moduleInfoPath();
    EXPECT_EQ(file,
              vst::moduleInfoJson(*module->factory(), "LUMIPANE", "23.8.4", bundleSnapshots()));

    // Every class the factory lists appears with its ID and category.
    for (int32 i = 0; i < module->factory()->countClasses(); ++i) {
        PClassInfo info{};
        ASSERT_EQ(module->factory()->getClassInfo(i, &info), kResultOk);
        // These searches point at the class that differs even when the whole-file comparison above
        // has already failed.
        EXPECT_NE(file.find("\"CID\": \"" + vst::classIdText(info.cid) + "\""), std::string::npos);
        EXPECT_NE(file.find(std::string("\"Category\": \"") + info.category + "\""),
                  std::string::npos);
    }
}

TEST(ModuleInfo, IsWellFormedJsonWithTheFormatsKeys) {
    // The JSON check needs python3; without it the test is skipped, not failed.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no python3 to read JSON with";
    const std::string check =
        "python3 -c \"import json,sys; m=json.load(open(sys.argv[1])); "
        "assert m['Name']=='LUMIPANE' and m['Factory Info']['Flags']['Unicode'] is True; "
        "c=m['Classes']; assert [x['Category'] for x in c]==['Audio Module Class',"
        "'Component Controller Class']; assert c[0]['Sub Categories']==['Instrument']; "
        "assert all(len(x['CID'])==32 for x in c)\" '" +
        moduleInfoPath() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST(ModuleInfo, ClassIdsAreTheFourWordsInOrderOnEveryPlatform) {
    // Windows lays an ID's bytes out as a GUID; the text must not follow that.
    TUID id{};
    FUID(0x00112233, 0x44556677, 0x8899AABB, 0xCCDDEEFF).toTUID(id);
    // Each 32-bit word is written as eight hex digits, most significant first, so 0x00112233 gives
    // "00112233" whatever order the TUID stores its bytes in.
    EXPECT_EQ(vst::classIdText(id), "00112233445566778899AABBCCDDEEFF");
}

} // namespace
} // namespace lumipane::test
