// The module's entry points and its factory, reached through the loaded bundle.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ModulePaths.h"
#include "PluginHarness.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/vsttypes.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::test {
namespace {

// Loads the built bundle through the shared loader and checks what its exported entry points and
// factory report: the factory information, the two classes in order through every class-info call,
// creating instances by class ID and refusing bad IDs, the reference counts kept by
// GetPluginFactory and by InitDll/ExitDll, and the path helpers that find the binary and its
// Resources folder. Each test loads its own module with loadBundle and stops at once if that
// fails, because every later call goes through that module. This first test reads the factory
// information: the vendor is set, the e-mail is empty, a URL is given, and the flags are exactly
// the Unicode flag.
TEST(ModuleFactory, FactoryInformationNamesTheVendorAndAsksForUnicode) {
    auto module = loadBundle();
    ASSERT_TRUE(module);
    PFactoryInfo info{};
    ASSERT_EQ(module->factory()->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Murelight");
    EXPECT_STREQ(info.email, "");
    EXPECT_NE(std::string(info.url), "");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
}

// One row of the expected class table; subCategories is compared as a C string, so an empty string
// means the class lists none.
struct ExpectedClass {
    const char* category;
    const char* name;
    const char* subCategories;
};

TEST(ModuleFactory, ClassInfoListsProcessorThenController) {
    auto module = loadBundle();
    ASSERT_TRUE(module);
    IPluginFactory3* raw = nullptr;
    ASSERT_EQ(
        module->factory()->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&raw)),
        kResultOk);
    // queryInterface hands out a counted reference, and owned() adopts it without adding another,
    // so the IPtr's release balances the query.
    IPtr<IPluginFactory3> factory3 = owned(raw);
    // Exactly two classes; the fixed ids array and the loop below rely on that count.
    ASSERT_EQ(factory3->countClasses(), 2);

    // Order matters: index 0 must be the processor and index 1 its controller, and the creation
    // test below relies on that order too.
    const ExpectedClass expected[] = {{"Audio Module Class", "LUMIPANE", "Instrument"},
                                      {"Component Controller Class", "LUMIPANE Controller", ""}};
    TUID ids[2];
    for (int32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        PClassInfo2 info{};
        // An ASSERT inside the loop ends the whole test, and SCOPED_TRACE tags the failure with
        // the class index.
        ASSERT_EQ(factory3->getClassInfo2(i, &info), kResultOk);
        EXPECT_STREQ(info.category, expected[i].category);
        EXPECT_STREQ(info.name, expected[i].name);
        EXPECT_STREQ(info.subCategories, expected[i].subCategories);
        EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ(info.classFlags, 0u);
        EXPECT_STREQ(info.vendor, "");
        EXPECT_STREQ(info.version, "23.8.4");
        EXPECT_STREQ(info.sdkVersion, kVstVersionString);
        // IDs are kept so that, after the loop, the test can check the two classes differ.
        std::memcpy(ids[i], info.cid, sizeof(TUID));

        // The older getClassInfo and the Unicode call must agree with getClassInfo2 at the same
        // index, so a host that uses only one of them still sees the same classes.
        PClassInfo plain{};
        ASSERT_EQ(factory3->getClassInfo(i, &plain), kResultOk);
        EXPECT_EQ(std::memcmp(plain.cid, info.cid, sizeof(TUID)), 0);
        EXPECT_STREQ(plain.name, expected[i].name);

        PClassInfoW wide{};
        ASSERT_EQ(factory3->getClassInfoUnicode(i, &wide), kResultOk);
        // name and version are 16-bit strings in PClassInfoW; narrow copies them unit by unit,
        // which is enough for the ASCII values expected here.
        EXPECT_EQ(narrow(wide.name), expected[i].name);
        EXPECT_EQ(narrow(wide.version), "23.8.4");
        // subCategories stays 8-bit in the Unicode record, so it is compared directly.
        EXPECT_STREQ(wide.subCategories, expected[i].subCategories);
    }
    EXPECT_NE(std::memcmp(ids[0], ids[1], sizeof(TUID)), 0);
    PClassInfo2 none{};
    // Indices just past either end must be refused: 2 is one past the last class and -1 is below
    // the first.
    EXPECT_NE(factory3->getClassInfo2(2, &none), kResultOk);
    EXPECT_NE(factory3->getClassInfo2(-1, &none), kResultOk);
}

TEST(ModuleFactory, CreatesEachClassByIdAndRefusesUnknownIds) {
    auto module = loadBundle();
    ASSERT_TRUE(module);
    IPluginFactory* factory = module->factory();
    PClassInfo processorInfo{}, controllerInfo{};
    // Relies on the processor-then-controller order checked in the previous test.
    ASSERT_EQ(factory->getClassInfo(0, &processorInfo), kResultOk);
    ASSERT_EQ(factory->getClassInfo(1, &controllerInfo), kResultOk);

    IAudioProcessor* processor = nullptr;
    ASSERT_EQ(factory->createInstance(processorInfo.cid, IAudioProcessor::iid,
                                      reinterpret_cast<void**>(&processor)),
              kResultOk);
    ASSERT_NE(processor, nullptr);
    IComponent* component = nullptr;
    ASSERT_EQ(processor->queryInterface(IComponent::iid, reinterpret_cast<void**>(&component)),
              kResultOk);
    TUID announced{};
    // The component names the controller class that pairs with it; that ID must be the factory's
    // class 1, or a host would create the wrong controller.
    ASSERT_EQ(component->getControllerClassId(announced), kResultOk);
    EXPECT_EQ(std::memcmp(announced, controllerInfo.cid, sizeof(TUID)), 0);
    // Both pointers hold their own reference, the second one added by queryInterface, so each is
    // released.
    component->release();
    processor->release();

    IEditController* controller = nullptr;
    ASSERT_EQ(factory->createInstance(controllerInfo.cid, IEditController::iid,
                                      reinterpret_cast<void**>(&controller)),
              kResultOk);
    ASSERT_NE(controller, nullptr);
    controller->release();

    TUID unknown{};
    // The out pointer starts non-null so the test can tell that a failed createInstance clears it
    // rather than leaving it as it was.
    void* object = reinterpret_cast<void*>(1);
    // An ID the factory does not list gives kNoInterface, not some other failure code.
    EXPECT_EQ(factory->createInstance(unknown, IComponent::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    // A known class asked for an interface it does not have.
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->createInstance(controllerInfo.cid, IAudioProcessor::iid, &object),
              kNoInterface);
    // The pointer was set back to non-null just before, so this checks that the second call
    // cleared it on its own.
    EXPECT_EQ(object, nullptr);
}

TEST(ModuleFactory, GetPluginFactoryHandsOutOneFactoryAndCountsItsReferences) {
    auto module = loadBundle();
    ASSERT_TRUE(module);
    // GetPluginFactory is looked up by name in the loaded binary; calling it directly must return
    // the object the loader already holds, not a new factory.
    auto getFactory = reinterpret_cast<GetFactoryProc>(module->symbol("GetPluginFactory"));
    ASSERT_NE(getFactory, nullptr);
    // This call adds a reference, so the count is now two: the loader's and this one.
    IPluginFactory* again = getFactory();
    EXPECT_EQ(again, module->factory());
    // addRef/release answer the new count: the loader's reference plus ours.
    EXPECT_EQ(again->addRef(), 3u);
    EXPECT_EQ(again->release(), 2u);
    // Back to one, the loader's reference alone, so the test leaves the count as it found it.
    EXPECT_EQ(again->release(), 1u);
}

TEST(ModuleFactory, InitAndExitCountTheModuleReferences) {
    auto module = loadBundle();
    ASSERT_TRUE(module);
    using Proc = bool (*)();
    // Both are looked up by name and called as plain bool functions; the count they keep is the
    // same one the loader's ModuleEntry raised.
    auto initDll = reinterpret_cast<Proc>(module->symbol("InitDll"));
    auto exitDll = reinterpret_cast<Proc>(module->symbol("ExitDll"));
    ASSERT_NE(initDll, nullptr);
    ASSERT_NE(exitDll, nullptr);
    // ModuleEntry counted once already.
    EXPECT_TRUE(initDll());
    // InitDll raised the count to 2, and this call brings it back to 1.
    EXPECT_TRUE(exitDll());
    EXPECT_TRUE(exitDll());  // back to 0: terminators run
    EXPECT_FALSE(exitDll()); // unbalanced
    // A second unbalanced call is refused in the same way.
    EXPECT_FALSE(exitDll());
    // A refused call leaves the count at 0, so the next InitDll starts the module again.
    EXPECT_TRUE(initDll());
    EXPECT_TRUE(exitDll());
    EXPECT_FALSE(exitDll());
    EXPECT_TRUE(initDll()); // for the loader's ModuleExit
}

TEST(ModuleFactory, ResourcesFolderIsFoundBesideTheBinarysFolder) {
    struct Case {
        const char* binary;
        const char* folder;
        const char* resources;
    };
    // Each case gives a binary path, the folder that holds it, and the Resources folder that sits
    // beside that folder inside Contents.
    const Case cases[] = {
        {"/home/u/.vst3/X.vst3/Contents/x86_64-linux/X.so",
         "/home/u/.vst3/X.vst3/Contents/x86_64-linux", "/home/u/.vst3/X.vst3/Contents/Resources"},
#ifdef _WIN32
        // UTF-8 as the module records it from the wide file name.
        {"C:\\Program Files\\Common Files\\VST3\\Gr\xC3\xBC\xC3\x9F"
         "e\\X.vst3\\Contents\\x86_64-win\\X.vst3",
         "C:\\Program Files\\Common Files\\VST3\\Gr\xC3\xBC\xC3\x9F"
         "e\\X.vst3\\Contents\\x86_64-win",
         "C:\\Program Files\\Common Files\\VST3\\Gr\xC3\xBC\xC3\x9F"
         "e\\X.vst3\\Contents\\Resources"},
#endif
        {"X.so", "", ""},
    };
    for (const Case& c : cases) {
        const std::string folder = vst::folderOfBinary(c.binary);
        // The binary path is streamed into the message to name the failing case, because the loop
        // has no SCOPED_TRACE.
        EXPECT_EQ(folder, c.folder) << c.binary;
        // The bare "X.so" case has no folder, and an empty folder must give an empty Resources
        // path rather than one built from nothing.
        EXPECT_EQ(vst::bundleResourcesFolder(folder), c.resources) << c.binary;
    }
}

TEST(ModuleFactory, LoaderFindsTheBinaryInsideTheBundle) {
#ifdef _WIN32
    // On Windows the binary inside the bundle also carries the .vst3 extension; elsewhere it is a
    // .so in the Linux architecture folder.
    const char* inside = "/Contents/x86_64-win/LUMIPANE.vst3";
#else
    const char* inside = "/Contents/x86_64-linux/LUMIPANE.so";
#endif
    EXPECT_EQ(vsthost::moduleBinaryPath(LUMIPANE_BUNDLE_PATH),
              std::string(LUMIPANE_BUNDLE_PATH) + inside);
    std::string error;
    // A bundle that does not exist must give a null module and leave a message in error for the
    // caller to report.
    EXPECT_FALSE(vsthost::LoadedModule::load("/nonexistent/Nothing.vst3", error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace lumipane::test
