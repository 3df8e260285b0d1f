/*
 * Checks how the engine moves its two hex message strings through a clipboard. Copying rebuilds
 * them from the message text and dot pages only while the editor is open, and pasting decodes the
 * clipboard's whole text into the engine. Refused, malformed or unreachable clipboards must leave
 * the engine as it was. MemoryClipboard's holdsText, text and unavailable fields set up each
 * message case. On non-Windows builds the rest picks copy and paste tools from the session
 * variables and a search path, then drives LinuxClipboard against shell scripts that log their
 * arguments, fail, hang or close their input.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "Clipboard.h"
#include "ClipboardMemory.h"
#ifndef _WIN32
#include <sys/stat.h>

#include "ClipboardLinux.h"
#endif
#include "EngineTestFixtures.h"
#include "SysexCodec.h"

namespace lumipane {
namespace {

using testing::engineImage;
using testing::fillPagesWithPattern;
using testing::readWholeFile;
using testing::ScratchDirectory;
using testing::writeText;

TEST(ClipboardMessages, CopyRebuildsFirstOnlyWhileTheEditorIsOpen) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    std::strcpy(engine.messageText, "New");
    engine.dotPages[0][0] = 0xFFFF;
    // With editorOpen false neither copy re-encodes from messageText or dotPages, so both calls
    // place the engine's stored hex, here the same string, although the text and the first row
    // were just changed.
    EXPECT_TRUE(copyTextMessage(engine, clipboard));
    EXPECT_EQ(clipboard.text, "F0 41 10 45 12 10 00 00 49 6E 70 75 74 20 54 65 78 74 1B F7");
    EXPECT_TRUE(copyPageMessage(engine, clipboard));
    EXPECT_EQ(clipboard.text, "F0 41 10 45 12 10 00 00 49 6E 70 75 74 20 54 65 78 74 1B F7");

    engine.editorOpen = true;
    EXPECT_TRUE(copyTextMessage(engine, clipboard));
    // The byte before F7 is the R-Format checksum over address and data: 10+00+00+4E+65+77 = 314,
    // 314 mod 128 = 58, 128 − 58 = 70 = 46H.
    EXPECT_EQ(clipboard.text, "F0 41 10 45 12 10 00 00 4E 65 77 46 F7");
    EXPECT_TRUE(copyPageMessage(engine, clipboard));
    // 221 characters are 74 bytes at two digits and a separating space each, less the final space;
    // after the eight header bytes, the checksum and F7 that leaves 64 data bytes for the page.
    EXPECT_EQ(clipboard.text.size(), 221u);
    // Address 10 01 00 is page 0, and 1F is the first data byte of a row set to FFFF.
    EXPECT_EQ(clipboard.text.substr(0, 27), "F0 41 10 45 12 10 01 00 1F ");
}

TEST(ClipboardMessages, PasteReadsTheWholeTextNotOnlyItsFirstLine) {
    DisplayEngine engine;
    MemoryClipboard clipboard;
    // The message is split by a CRLF and an LF and ends in a newline; paste has to join all three
    // lines to find its 12 byte pairs.
    clipboard.placeText("F0 41 10 45 12 10\r\n00 00 48 69\n00 F7\n");
    EXPECT_TRUE(pasteTextMessage(engine, clipboard));
    EXPECT_STREQ(engine.messageText, "Hi");
    // textMessageHex is re-encoded from the decoded text, not copied from the clipboard, so its
    // checksum is computed: 10+48+69 = 193, 193 mod 128 = 65, 128 − 65 = 63 = 3FH.
    EXPECT_STREQ(engine.textMessageHex, "F0 41 10 45 12 10 00 00 48 69 3F F7");
}

TEST(ClipboardMessages, PageRoundTripInBothFormats) {
    // Format 0 uses page 5 and format 1 page 0, as the Y-Format holds the edit page at 0.
    for (const int32_t format : {0, 1}) {
        DisplayEngine engine;
        MemoryClipboard clipboard;
        engine.editorOpen = true;
        engine.sysexFormat = SysexFormat(format);
        engine.editPage = format == 0 ? 5 : 0;
        fillPagesWithPattern(engine);
        uint32_t page[kPageRows];
        std::memcpy(page, engine.dotPages[engine.editPage], sizeof page);
        ASSERT_TRUE(copyPageMessage(engine, clipboard));
        // The page is wiped and pagesChanged cleared, so a matching page and the changed bit can
        // only come from the paste.
        std::memset(engine.dotPages[engine.editPage], 0, sizeof page);
        engine.pagesChanged = 0;
        EXPECT_TRUE(pastePageMessage(engine, clipboard)) << format;
        EXPECT_EQ(std::memcmp(engine.dotPages[engine.editPage], page, sizeof page), 0) << format;
        // pagesChanged holds one bit per page, and only the edited page's bit is set, e.g. 1 << 5
        // = 20H for format 0.
        EXPECT_EQ(engine.pagesChanged, 1u << engine.editPage) << format;
    }
}

TEST(ClipboardMessages, RefusedOrMissingTextsChangeNothing) {
    struct Case {
        const char* name;
        bool holdsText;
        bool unavailable;
        std::string text;
        int32_t format;
        bool page;
    };
    // Every case must be refused. Ten pairs are too few for a message, and lower-case hex digits
    // are refused. The 36-character string has a NUL after the address, which ends the text. An
    // R-Format text is refused while the format is Y. 10 06 00 is where page index 10 would start:
    // page n begins at 01 00 plus n × 64 in seven-bit digits, and 10 × 64 = 640 = 5 × 128. Plain
    // words are not a message.
    const Case table[] = {
        {"empty clipboard", false, false, "", 0, false},
        {"clipboard unavailable", true, true, "F0 41 10 45 12 10 00 00 48 69 00 F7", 0, false},
        {"ten pairs", true, false, "F0 41 10 45 12 10 00 00 48 F7", 0, false},
        {"lower case", true, false, "f0 41 10 45 12 10 00 00 48 69 00 F7", 0, false},
        {"NUL ends the text", true, false, std::string("F0 41 10 45 12 10 00 00\0 48 69 00 F7", 36),
         0, false},
        {"text in Y-Format", true, false, "F0 41 10 45 12 10 00 00 48 69 00 F7", 1, false},
        {"page address 10 06 00", true, false, "F0 41 10 45 12 10 06 00 1F 1F 00 F7", 0, true},
        {"plain words", true, false, "Hello, world", 0, true},
    };
    for (const Case& c : table) {
        DisplayEngine engine;
        engine.sysexFormat = SysexFormat(c.format);
        engine.editorOpen = true;
        fillPagesWithPattern(engine);
        MemoryClipboard clipboard;
        clipboard.holdsText = c.holdsText;
        clipboard.text = c.text;
        clipboard.unavailable = c.unavailable;
        // The image taken before the paste is compared after it, so a refused paste must leave the
        // engine as it found it, even with the editor open and patterned pages to overwrite.
        const auto before = engineImage(engine);
        const bool taken =
            c.page ? pastePageMessage(engine, clipboard) : pasteTextMessage(engine, clipboard);
        EXPECT_FALSE(taken) << c.name;
        EXPECT_EQ(engineImage(engine), before) << c.name;
    }
    // Copying into an unavailable clipboard reports failure and leaves holdsText false.
    MemoryClipboard unavailable;
    unavailable.unavailable = true;
    DisplayEngine engine;
    EXPECT_FALSE(copyTextMessage(engine, unavailable));
    EXPECT_FALSE(unavailable.holdsText);
}

#ifndef _WIN32
// A directory of stand-in clipboard tools, so the tool choice, the argument
// vectors and the time limit can be shown without a desktop.
class FakeTools {
  public:
    // Writes a shell script into the scratch directory and makes it executable, so a lookup along
    // searchPath finds it as a tool of that name.
    void add(const std::string& name, const std::string& script) {
        const std::string path = dir.file(name);
        writeText(path, "#!/bin/sh\n" + script + "\n");
        chmod(path.c_str(), 0755);
    }
    std::string searchPath() const { return dir.path().string(); }
    std::string file(const std::string& name) const { return dir.file(name); }

  private:
    ScratchDirectory dir;
};

TEST(LinuxClipboardChoice, PicksTheToolsOfTheSession) {
    FakeTools all;
    for (const char* name : {"wl-copy", "wl-paste", "xclip", "xsel"})
        all.add(name, "exit 0");
    FakeTools x11Only;
    x11Only.add("xsel", "exit 0");
    x11Only.add("wl-copy", "exit 0"); // without wl-paste the pair is unusable

    struct Case {
        const char* name;
        const char* wayland;
        const char* x11;
        std::string searchPath;
        std::optional<std::string> copyTool;
    };
    // A non-empty Wayland name selects wl-copy, while an empty name counts as no Wayland session.
    // wl-copy without wl-paste falls back to the X11 tools, taking xsel when xclip is absent. No
    // session, no matching tool or an empty search path yields no commands. A missing directory
    // and an empty entry in the path are passed over for a later entry.
    const Case table[] = {
        {"wayland", "wayland-0", ":0", all.searchPath(), "wl-copy"},
        {"x11", nullptr, ":0", all.searchPath(), "xclip"},
        {"empty wayland name", "", ":0", all.searchPath(), "xclip"},
        {"xsel when no xclip", "wayland-0", ":1", x11Only.searchPath(), "xsel"},
        {"no session", nullptr, nullptr, all.searchPath(), std::nullopt},
        {"no tools", "wayland-0", ":0", "/nonexistent", std::nullopt},
        {"empty search path", "wayland-0", ":0", "", std::nullopt},
        {"later path entry", nullptr, ":0", "/nonexistent::" + all.searchPath(), "xclip"},
    };
    for (const Case& c : table) {
        const auto commands = chooseClipboardCommands(c.wayland, c.x11, c.searchPath);
        ASSERT_EQ(commands.has_value(), c.copyTool.has_value()) << c.name;
        if (!commands)
            continue;
        const std::string& copyTool = commands->copy.at(0);
        // Only the part after the last slash is compared, as the chosen command carries the tool's
        // full path.
        EXPECT_EQ(copyTool.substr(copyTool.rfind('/') + 1), *c.copyTool) << c.name;
        EXPECT_EQ(copyTool[0], '/') << c.name; // run by full path, never through a shell
    }
    // The copy command passes -in and the paste command -out, both on the clipboard selection and
    // both starting with xclip's full path.
    const auto xclip = chooseClipboardCommands(nullptr, ":0", all.searchPath());
    ASSERT_TRUE(xclip);
    EXPECT_EQ(xclip->copy,
              (std::vector<std::string>{all.file("xclip"), "-selection", "clipboard", "-in"}));
    EXPECT_EQ(xclip->paste,
              (std::vector<std::string>{all.file("xclip"), "-selection", "clipboard", "-out"}));
}

// Runs with DISPLAY set and WAYLAND_DISPLAY cleared, restoring both after.
class LinuxClipboardTools : public ::testing::Test {
  protected:
    // DISPLAY :97 with WAYLAND_DISPLAY unset makes each LinuxClipboard below choose the X11 tools,
    // so only the fake xclip matters.
    void SetUp() override {
        saveVariable("DISPLAY", savedDisplay);
        saveVariable("WAYLAND_DISPLAY", savedWayland);
        setenv("DISPLAY", ":97", 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        restoreVariable("DISPLAY", savedDisplay);
        restoreVariable("WAYLAND_DISPLAY", savedWayland);
    }
    // An unset variable leaves saved empty, which restoreVariable turns back into unsetenv.
    static void saveVariable(const char* name, std::optional<std::string>& saved) {
        if (const char* value = std::getenv(name))
            saved = value;
    }
    static void restoreVariable(const char* name, const std::optional<std::string>& saved) {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

    FakeTools tools;
    std::optional<std::string> savedDisplay, savedWayland;
};

TEST_F(LinuxClipboardTools, CopyAndPasteGoThroughTheToolsWithTheirArguments) {
    // The stand-in keeps the clipboard in a file and logs its arguments.
    const std::string store = tools.file("store");
    const std::string log = tools.file("log");
    // The script appends its arguments to the log. With -in as third argument it stores standard
    // input in the store file, and otherwise it prints that file, so a place followed by a read
    // returns the same text.
    tools.add("xclip", "echo \"$@\" >> '" + log +
                           "'\n"
                           "if [ \"$3\" = -in ]; then cat > '" +
                           store + "'; else cat '" + store + "'; fi");
    // The first argument is the time limit that the stuck-tool test lowers to 200; the second is
    // the search path for the tool lookup.
    LinuxClipboard clipboard(5000, tools.searchPath());
    // Shell syntax in the text must come back unchanged, since the tool is started from an
    // argument vector and the text travels over its standard input.
    const std::string text = "F0 41 10 45 12 10 00 00 48 69 00 F7 $(id) `x` ; *";
    EXPECT_TRUE(clipboard.placeText(text));
    std::string pasted;
    EXPECT_TRUE(clipboard.readText(pasted));
    EXPECT_EQ(pasted, text);
    // One copy run and one paste run, each with the argument vector checked in the choice test.
    EXPECT_EQ(readWholeFile(log), "-selection clipboard -in\n-selection clipboard -out\n");
}

TEST_F(LinuxClipboardTools, FailingOrMissingToolsPlaceAndReadNothing) {
    // The tool drains its input and exits with status 1, and the non-zero exit counts as failure
    // in both directions.
    tools.add("xclip", "cat > /dev/null; exit 1");
    LinuxClipboard failing(5000, tools.searchPath());
    // A failed read must not write into pasted.
    std::string pasted = "untouched";
    EXPECT_FALSE(failing.placeText("F0 F7"));
    EXPECT_FALSE(failing.readText(pasted));
    EXPECT_EQ(pasted, "untouched");

    // No xclip exists on this path, so both calls fail.
    LinuxClipboard missing(5000, std::string("/nonexistent"));
    EXPECT_FALSE(missing.placeText("F0 F7"));
    EXPECT_FALSE(missing.readText(pasted));
    EXPECT_EQ(pasted, "untouched");

    DisplayEngine engine;
    const auto before = engineImage(engine);
    // Page paste through a clipboard that cannot read leaves the engine untouched.
    EXPECT_FALSE(pastePageMessage(engine, missing));
    EXPECT_EQ(engineImage(engine), before);
}

TEST_F(LinuxClipboardTools, AStuckToolIsStoppedAtTheTimeLimit) {
    tools.add("xclip", "exec sleep 30");
    // A limit of 200 against a tool that sleeps 30 seconds; both calls must give up and return
    // false.
    LinuxClipboard clipboard(200, tools.searchPath());
    std::string pasted;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(clipboard.readText(pasted));
    EXPECT_FALSE(clipboard.placeText("F0 F7"));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Well below the tool's 30 s: the calls gave up instead of waiting for it.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(LinuxClipboardTools, AToolThatClosesItsInputDoesNotEndTheProcess) {
    // Writing into a pipe nobody reads raises SIGPIPE, which would end the host.
    tools.add("xclip", "exec 0<&-; exec sleep 1");
    LinuxClipboard clipboard(3000, tools.searchPath());
    // A 1 MiB write keeps going after the tool has closed its input; placeText must report failure
    // and the test process must survive.
    EXPECT_FALSE(clipboard.placeText(std::string(1 << 20, 'A')));
}

#endif

} // namespace
} // namespace lumipane
