#pragma once
// What the authoring tests share: the plug-in with its editor off-screen, a PATH that
// holds only a stand-in dialog program, no desktop clipboard unless a test starts its
// own X server, and clicks given in the coordinates of the display item shown.

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ContDisplay.h"
#include "EditorHarness.h"
#include "EditorView1.h"
#include "MenuView1.h"
#include "MenuView2.h"

namespace lumipane::test {

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumipane-editor-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name))
            saved = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (saved)
            setenv(name.c_str(), saved->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name;
    std::optional<std::string> saved;
};

// The command echoes the processor sent back ("GUIEditor:gbValueUpdate").
struct Echo {
    int64_t tag;
    double value;
    bool operator==(const Echo&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Echo& e) {
    return out << "{0x" << std::hex << e.tag << std::dec << ", " << e.value << "}";
}

class AuthoringTest : public ::testing::Test {
  protected:
    // Where a display item's (0, 0) lies in the editor window.
    static constexpr double kItemLeft = 16, kItemTop = 32;

    AuthoringTest()
        : noWayland("WAYLAND_DISPLAY", nullptr), noX11("DISPLAY", nullptr),
          onlyStandIns("PATH", bin.path.c_str()), noSessionBus("DBUS_SESSION_BUS_ADDRESS", nullptr),
          noRuntimeDir("XDG_RUNTIME_DIR", nullptr),
          argsEnv("LUMIPANE_TEST_DIALOG_ARGS", bin.file("args").c_str()) {}

    EditorHarness& harness() {
        if (!h)
            h = std::make_unique<EditorHarness>();
        return *h;
    }
    MainVSTGUIEditor::ContDisplay& display() { return harness().display(); }
    DisplayEngine& engine() { return harness().engine(); }
    lumigui::OffscreenDriver& driver() { return harness().driver(); }

    // Shows a screen as the editor does on opening, brought up to date.
    void show(int32_t screen, int32_t subScreen = 0) {
        display().showScreen(screen, subScreen);
        harness().editor().refreshDisplay();
        harness().renderAll();
    }
    MainVSTGUIEditor::MenuView1& menu1() { return *display().menuView1; }
    MainVSTGUIEditor::MenuView2& menu2() { return *display().menuView2; }
    MainVSTGUIEditor::EditorView1& dotEditor() { return *display().editorView1; }

    void click(double x, double y, int32_t buttons = lumigui::kLButton) {
        driver().click(kItemLeft + x, kItemTop + y, buttons);
    }
    // Pressed on (x, y), dragged to (toX, toY) and released there.
    void dragOff(double x, double y, double toX, double toY) {
        driver().mouseDown(kItemLeft + x, kItemTop + y);
        driver().mouseMoved(kItemLeft + toX, kItemTop + toY, lumigui::kLButton);
        driver().mouseUp(kItemLeft + toX, kItemTop + toY);
    }

    std::vector<Echo> echoes() const {
        std::vector<Echo> out;
        for (const SeenMessage& m : h->plugin().seen)
            if (m.id == "GUIEditor:gbValueUpdate")
                out.push_back({m.tag, m.value});
        return out;
    }
    void clearSeen() { harness().plugin().clearSeen(); }

    // A stand-in for the desktop's dialog program: it records its argument vector and
    // prints what LUMIPANE_TEST_DIALOG_ANSWER holds, as zenity prints the chosen path.
    void installDialog(const std::string& name = "zenity") {
        const std::string path = bin.file(name);
        std::ofstream(path) << "#!/bin/sh\n"
                               "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done "
                               "> \"$LUMIPANE_TEST_DIALOG_ARGS\"\n"
                               "printf '%s' \"$LUMIPANE_TEST_DIALOG_ANSWER\"\n"
                               "exit ${LUMIPANE_TEST_DIALOG_EXIT:-0}\n";
        chmod(path.c_str(), 0755);
    }
    void answerDialog(const std::string& path) {
        setenv("LUMIPANE_TEST_DIALOG_ANSWER", (path + "\n").c_str(), 1);
    }
    std::vector<std::string> dialogArguments() const {
        std::vector<std::string> args;
        std::string current;
        for (char c : readWholeFile(bin.file("args"))) {
            if (c == '\0') {
                args.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        return args;
    }
    // Runs the editor's event loop until the file dialog has ended.
    bool waitForDialogEnd() {
        return driver().loop().runUntil(
            [this] { return harness().editor().getPendingFileTag() == 0; }, 5000);
    }

    ~AuthoringTest() override {
        h.reset();
        unsetenv("LUMIPANE_TEST_DIALOG_ANSWER");
        unsetenv("LUMIPANE_TEST_DIALOG_EXIT");
    }

    ScratchFolder bin;
    ScratchFolder files;

  private:
    ScopedEnv noWayland;
    ScopedEnv noX11;
    ScopedEnv onlyStandIns;
    // Dialogs come from the stand-in program, never a portal on the desktop's bus.
    ScopedEnv noSessionBus;
    ScopedEnv noRuntimeDir;
    ScopedEnv argsEnv;

  protected:
    std::unique_ptr<EditorHarness> h;
};

// The character a cell shows, by the glyph rule (value k / 95 is character 32 + k).
inline char cellCharacter(const lumigui::CControl* cell) {
    return char(32 + int(std::lround(cell->getValueNormalized() * 95.0f)));
}

// A page as 16 strings of '#' (lit) and '.' (dark).
using Picture = std::vector<std::string>;

inline Picture pictureOfRows(const uint32_t* rows) {
    Picture p;
    for (int r = 0; r < kPageRows; ++r) {
        std::string line;
        for (int c = 0; c < 16; ++c)
            line += ((rows[r] >> (15 - c)) & 1u) ? '#' : '.';
        p.push_back(line);
    }
    return p;
}

inline Picture pictureOfDots(const MainVSTGUIEditor::EditorView1& view) {
    Picture p;
    for (int r = 0; r < kPageRows; ++r) {
        std::string line;
        for (int c = 0; c < 16; ++c)
            line += view.dots[size_t(r * 16 + c)]->isVisible() ? '#' : '.';
        p.push_back(line);
    }
    return p;
}

} // namespace lumipane::test
