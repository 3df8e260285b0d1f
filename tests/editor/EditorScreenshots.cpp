// Renders the editor's authoring screens off-screen for the README: the configuration
// screen, the text message screen with a typed text, and the dot editor with a picture
// drawn dot by dot, each as the whole editor window.
//
//   editor_screenshots <folder>   writes screen-configuration.png, screen-text-message.png
//                                 and screen-dot-editor.png into <folder>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "EditorHarness.h"
#include "EditorView1.h"

using namespace lumipane;
using namespace lumipane::test;

namespace {

constexpr double kItemLeft = 16, kItemTop = 32;

const char* const kPicture[16] = {
    "................", "...####..####...", "..######.#####..", ".##############.",
    ".##############.", ".##############.", "..############..", "...##########...",
    "....########....", ".....######.....", "......####......", ".......##.......",
    "................", "#.#.#.#..#.#.#.#", "................", "################",
};

void show(EditorHarness& h, int32_t screen, int32_t subScreen) {
    h.display().showScreen(screen, subScreen);
    h.editor().refreshDisplay();
}

void click(EditorHarness& h, double x, double y) {
    h.driver().click(kItemLeft + x, kItemTop + y);
}

bool save(EditorHarness& h, const std::string& path) {
    h.renderAll();
    if (!h.driver().savePng(path)) {
        std::fprintf(stderr, "editor_screenshots: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: editor_screenshots FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The harness reports set-up faults through the test framework.
    testing::InitGoogleTest(&argc, argv);
    EditorHarness h;
    if (testing::Test::HasFailure())
        return 1;

    show(h, kScreenMenu, 0);
    bool ok = save(h, folder + "/screen-configuration.png");

    show(h, kScreenMenu, 1);
    click(h, 200, 147);
    h.driver().keyDown(
        lumigui::CKeyEvent{'a', lumigui::VirtualKey::NoKey, lumigui::kModifierCommand});
    h.driver().typeText("Hello, LUMIPANE!");
    h.driver().keyDown(lumigui::VirtualKey::Return);
    ok = save(h, folder + "/screen-text-message.png") && ok;

    show(h, kScreenEditor, 0);
    // As the edit button does: the page message is rebuilt for the page shown.
    h.plugin().sendValueChange(0x8003, 0.0);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            if (kPicture[r][c] == '#')
                click(h, 24 * c + 12, 11 * r + 5);
    ok = save(h, folder + "/screen-dot-editor.png") && ok;
    return ok && !testing::Test::HasFailure() ? 0 : 1;
}
