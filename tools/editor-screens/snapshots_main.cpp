// Draws the plug-in's pictures for hosts' plug-in browsers, at build time:
//   lumipane_snapshots <bundle resource folder>
// writes each picture the module info lists (the "Dot Matrix" screen with a picture on
// it, at scale factors 1 and 2) under the resource folder, in its Snapshots folder.

#include <cstdio>
#include <filesystem>
#include <string>

#include "BundleSnapshots.h"
#include "EditorScreens.h"

using namespace lumipane;
using namespace lumipane::screens;

namespace {

constexpr int kBlock = 512;

// Two beamed eighth notes.
constexpr uint32_t kNotes[kPageRows] = {0x0000, 0x07FE, 0x07FE, 0x0402, 0x0402, 0x0402,
                                        0x0402, 0x0402, 0x0402, 0x0402, 0x3C3E, 0x7C7E,
                                        0x7C7E, 0x787C, 0x3038, 0x0000};

bool renderSnapshot(const std::string& resources, double scaleFactor, const std::string& path) {
    OffscreenEditor screen(resources);
    {
        UiEngineLock lock(screen.engine());
        screen.engine().lcdColor = 0;
        screen.engine().uiScreen = kScreenMain;
        screen.engine().uiSubScreen = 0;
    }
    if (screen.editor().setContentScaleFactor(static_cast<float>(scaleFactor)) !=
        Steinberg::kResultTrue)
        return false;
    screen.showRecordScreen();
    screen.playBlock(kBlock, {}, {dotPageMessage(0, kNotes)});
    screen.tick();
    return screen.savePng(path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <bundle resource folder>\n", argv[0]);
        return 2;
    }
    const std::string resources = std::string(argv[1]) + "/";
    for (const vst::ClassSnapshot& snapshot : bundleSnapshots()) {
        const std::filesystem::path file = resources + snapshot.path;
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error || !renderSnapshot(resources, snapshot.scaleFactor, file.string())) {
            std::fprintf(stderr, "%s: could not write %s\n", argv[0], file.c_str());
            return 1;
        }
    }
    return 0;
}
