// Bitmap names resolve in the resource folder of the bundle that holds the module.

#include "Bitmap.h"

#include <gtest/gtest.h>

namespace lumigui {
namespace {

TEST(ResourceFolder, FoundFromTheModulePath) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/.vst3/LUMIPANE.vst3/Contents/x86_64-linux/LUMIPANE.so",
         "/home/u/.vst3/LUMIPANE.vst3/Contents/Resources/"},
        {"/opt/b/LUMIPANE.vst3/Contents/x86_64-win/LUMIPANE.vst3",
         "/opt/b/LUMIPANE.vst3/Contents/Resources/"},
        {"/usr/local/bin/tool", "/usr/local/bin/"}, // not in a bundle: its own folder
        {"/Contents/x/m.so", "/Contents/Resources/"},
        {"relative.so", "./"},
    };
    for (const auto& [module, folder] : cases)
        EXPECT_EQ(resourceDirectoryForModule(module), folder) << module;
}

TEST(ResourceFolder, AnExplicitFolderWinsAndGetsItsSlash) {
    setResourceDirectory("/tmp/images");
    EXPECT_EQ(resourceDirectory(), "/tmp/images/");
    setResourceDirectory("");
    EXPECT_NE(resourceDirectory(), "/tmp/images/");
}

} // namespace
} // namespace lumigui
