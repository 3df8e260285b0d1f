// The file dialogs as the user meets them: the dialog program's argument vector, the
// round trip of both messages through .txt and .syx files, one dialog at a time, and
// files that can't be written or bring nothing usable.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "AuthoringFixture.h"

namespace lumipane::test {
namespace {

// What the user authored: every page, both texts and both messages, byte for byte.
struct Authored {
    // Raw bytes of the six engine members, taken with sizeof, so whole arrays are compared,
    // including any bytes after a string's terminator.
    std::vector<uint8_t> bytes;

    explicit Authored(const DisplayEngine& e) {
        add(e.dotPages, sizeof e.dotPages);
        add(e.messageText, sizeof e.messageText);
        add(e.textMessageHex, sizeof e.textMessageHex);
        add(e.pageMessageHex, sizeof e.pageMessageHex);
        add(e.textMessage, sizeof e.textMessage);
        add(e.pageMessage, sizeof e.pageMessage);
    }
    void add(const void* from, size_t size) {
        const auto* p = static_cast<const uint8_t*>(from);
        bytes.insert(bytes.end(), p, p + size);
    }
    bool operator==(const Authored& o) const { return bytes == o.bytes; }
};
// gtest prints this short label on a mismatch instead of dumping every byte.
inline std::ostream& operator<<(std::ostream& out, const Authored&) {
    return out << "(the authored pages and messages)";
}

// The screen and sub-screen the button lives on, and where on that screen it is clicked.
struct DialogButton {
    int32_t screen, subScreen;
    double x, y;
};
constexpr DialogButton kImportText{kScreenMenu, 1, 24, 148};
constexpr DialogButton kExportText{kScreenMenu, 1, 425, 148};
constexpr DialogButton kImportPage{kScreenEditor, 0, 402, 162};
constexpr DialogButton kExportPage{kScreenEditor, 0, 434, 162};

class FileDialog : public AuthoringTest {
  protected:
    void SetUp() override {
        installDialog();
        harness();
        // The messages are rebuilt as the editor's own screen commands do.
        ASSERT_EQ(harness().plugin().sendValueChange(0x8003, 0.0), Steinberg::kResultOk);
    }
    // Clicks the button and lets the dialog answer `path`.
    void runDialog(const DialogButton& button, const std::string& path) {
        // The answer is set first because the dialog starts on the click itself.
        answerDialog(path);
        press(button);
        ASSERT_TRUE(waitForDialogEnd());
    }
    // The screen is switched only when it is not already showing. Repeated presses on one screen,
    // as in the refusal test, therefore reach the buttons directly.
    void press(const DialogButton& button) {
        if (display().currentItem != itemOf(button))
            show(button.screen, button.subScreen);
        click(button.x, button.y);
    }
    // The editor screen maps to editorView1, and menu sub-screen 1 maps to menuView2; any other
    // sub-screen maps to menuView1. The static_cast gives both branches of the conditional one
    // type.
    MainVSTGUIEditor::ContDisplayItem* itemOf(const DialogButton& b) {
        if (b.screen == kScreenEditor)
            return display().editorView1;
        return b.subScreen == 1
                   ? static_cast<MainVSTGUIEditor::ContDisplayItem*>(display().menuView2)
                   : display().menuView1;
    }
    void drawSomething() {
        // Row r sets bit 15 - r and bit 0: row 0 is 0x8001 and row 15 is 0x0001, a diagonal joined
        // to the rightmost column.
        engine().editPage = 3;
        for (int r = 0; r < 16; ++r)
            engine().dotPages[3][r] = uint32_t(0x8000u >> r) | 0x0001u;
        std::strcpy(engine().messageText, "Round trip!");
        ASSERT_EQ(harness().plugin().sendValueChange(0x8004, 3.0 / 9.0), Steinberg::kResultOk);
        ASSERT_EQ(harness().plugin().sendValueChange(0x1115, 0.0), Steinberg::kResultOk);
    }
    size_t uiUpdates() const {
        size_t n = 0;
        // Each seen message adds 1 when its id matches and 0 otherwise.
        for (const SeenMessage& m : h->plugin().seen)
            n += m.id == "Processor:uiUpdate";
        return n;
    }
};

TEST_F(FileDialog, TheDialogProgramIsAskedForTheRightDialog) {
    const std::vector<std::string> importArgs = {
        bin.file("zenity"),
        "--file-selection",
        "--title=Import SysEx Message File",
        "--file-filter=SysEx files(.syx) | *.syx",
        "--file-filter=Text files(.txt) | *.txt",
    };
    const std::vector<std::string> exportArgs = {
        bin.file("zenity"),
        "--file-selection",
        "--title=Export SysEx Message File",
        "--save",
        "--confirm-overwrite",
        "--filename=sytemexclusive.syx",
        "--file-filter=SysEx files(.syx) | *.syx",
        "--file-filter=Text files(.txt) | *.txt",
    };
    // With exit status 1 the dialog counts as unsuccessful, so only the arguments are checked.
    // Both imports share one vector, and both exports share the other.
    setenv("LUMIPANE_TEST_DIALOG_EXIT", "1", 1);
    for (const DialogButton& b : {kImportText, kImportPage}) {
        runDialog(b, "");
        EXPECT_EQ(dialogArguments(), importArgs);
    }
    for (const DialogButton& b : {kExportText, kExportPage}) {
        runDialog(b, "");
        EXPECT_EQ(dialogArguments(), exportArgs);
    }
}

TEST_F(FileDialog, KdialogIsAskedWhenZenityIsMissing) {
    // With zenity gone, kdialog is used. Its title and default name are separate arguments, and
    // both filters go into one argument joined by a newline.
    std::filesystem::remove(bin.file("zenity"));
    installDialog("kdialog");
    setenv("LUMIPANE_TEST_DIALOG_EXIT", "1", 1);
    runDialog(kExportPage, "");
    const std::vector<std::string> expected = {
        bin.file("kdialog"),         "--title",
        "Export SysEx Message File", "--getsavefilename",
        "sytemexclusive.syx",        "SysEx files(.syx) (*.syx)\nText files(.txt) (*.txt)",
    };
    EXPECT_EQ(dialogArguments(), expected);
}

TEST_F(FileDialog, BothMessagesRoundTripThroughBothFileTypes) {
    drawSomething();
    const Authored authored(engine());
    // page points into the engine's own rows. After an import the dot editor is compared with
    // whatever the engine holds, and the Authored check shows that this still equals the drawn
    // page.
    const uint32_t* page = engine().dotPages[3];
    for (const char* type : {"txt", "syx"}) {
        SCOPED_TRACE(type);
        const std::string pageFile = files.file(std::string("page.") + type);
        const std::string textFile = files.file(std::string("text.") + type);
        runDialog(kExportPage, pageFile);
        runDialog(kExportText, textFile);
        if (std::string(type) == "txt") {
            EXPECT_EQ(readWholeFile(pageFile), std::string(engine().pageMessageHex));
            EXPECT_EQ(readWholeFile(textFile), std::string(engine().textMessageHex));
        } else {
            EXPECT_EQ(
                readWholeFile(pageFile),
                std::string(reinterpret_cast<const char*>(engine().pageMessage), kPageMessageSize));
            const std::string text = readWholeFile(textFile);
            // The text file holds the 11 characters of "Round trip!" at offset 8, with 10 other
            // bytes around them.
            EXPECT_EQ(text.size(), size_t(10 + 11));
            EXPECT_EQ(text.substr(8, 11), "Round trip!");
        }
        EXPECT_EQ(Authored(engine()), authored);

        // The user then throws both away...
        show(kScreenEditor);
        // This click empties the page, as the check on row 0 shows.
        click(434, 130);
        EXPECT_EQ(engine().dotPages[3][0], 0u);
        std::strcpy(engine().messageText, "Gone");
        ASSERT_EQ(harness().plugin().sendValueChange(0x1115, 0.0), Steinberg::kResultOk);

        // ...and brings them back from the files.
        runDialog(kImportPage, pageFile);
        EXPECT_EQ(pictureOfDots(dotEditor()), pictureOfRows(page));
        runDialog(kImportText, textFile);
        EXPECT_STREQ(engine().messageText, "Round trip!");
        // Cell 10 holds the last of the 11 characters.
        EXPECT_EQ(cellCharacter(menu2().textCells[10]), '!');
        EXPECT_EQ(menu2().textField->getText(), "Round trip!");
        EXPECT_EQ(Authored(engine()), authored);
    }
}

TEST_F(FileDialog, ARightClickOnExportWritesThePageAndTheMessageThatShowsIt) {
    drawSomething();
    const Authored authored(engine());
    const uint32_t* page = engine().dotPages[3];
    char device[3];
    // Two hex digits plus the terminator fill the three-byte buffer.
    std::snprintf(device, sizeof device, "%02X", engine().pageMessage[2]);
    // 10 20 00 03 sum to 33H; the checksum makes the sum a multiple of 128.
    const std::string showLine = std::string("F0 41 ") + device + " 45 12 10 20 00 03 4D F7";
    const std::string txt = files.file("page4.txt");
    const std::string syx = files.file("page4.syx");
    answerDialog(txt);
    show(kScreenEditor);
    click(kExportPage.x, kExportPage.y, lumigui::kRButton);
    ASSERT_TRUE(waitForDialogEnd());
    const std::vector<std::string> args = dialogArguments();
    EXPECT_NE(std::find(args.begin(), args.end(), "--title=Export Page and Show Messages"),
              args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "--filename=page4.txt"), args.end());
    // The .txt export holds the page message in hex, a newline, then the show message.
    EXPECT_EQ(readWholeFile(txt), std::string(engine().pageMessageHex) + "\n" + showLine);

    answerDialog(syx);
    click(kExportPage.x, kExportPage.y, lumigui::kRButton);
    ASSERT_TRUE(waitForDialogEnd());
    const std::string bytes = readWholeFile(syx);
    // The 11 bytes after the page message are the show message. Offsets 8 and 9 hold its address
    // byte 03 and the checksum 4D, and 0x80 - 0x33 = 0x4D.
    ASSERT_EQ(bytes.size(), size_t(kPageMessageSize + 11));
    EXPECT_EQ(bytes.substr(0, kPageMessageSize),
              std::string(reinterpret_cast<const char*>(engine().pageMessage), kPageMessageSize));
    EXPECT_EQ(uint8_t(bytes[kPageMessageSize + 8]), 0x03);
    EXPECT_EQ(uint8_t(bytes[kPageMessageSize + 9]), 0x4D);
    EXPECT_EQ(Authored(engine()), authored);

    // Both files import back as the page alone.
    show(kScreenEditor);
    click(434, 130);
    for (const std::string& file : {txt, syx}) {
        SCOPED_TRACE(file);
        // Row 0 is cleared before each import, so the picture matches only if that file restored
        // it.
        engine().dotPages[3][0] = 0;
        runDialog(kImportPage, file);
        EXPECT_EQ(pictureOfDots(dotEditor()), pictureOfRows(page));
    }
}

TEST_F(FileDialog, ASecondDialogIsRefusedWhileOneRuns) {
    drawSomething();
    const std::string other = files.file("other.txt");
    // A page of its own in the file the import will pick.
    std::ofstream(other) << "F0 41 10 45 12 10 01 00 "
                            "1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F "
                            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F7";
    const std::string fileBefore = readWholeFile(other);
    answerDialog(other);
    // The import pending tag is 0x1100. Neither export press may replace it while the import
    // dialog is still up.
    press(kImportPage);
    EXPECT_EQ(harness().editor().getPendingFileTag(), 0x1100);
    // Export pressed while the import dialog is still up: refused, the file tag stays.
    press(kExportPage);
    EXPECT_EQ(harness().editor().getPendingFileTag(), 0x1100);
    press(kExportText);
    EXPECT_EQ(harness().editor().getPendingFileTag(), 0x1100);
    ASSERT_TRUE(waitForDialogEnd());
    // The picked file was read, never written.
    EXPECT_EQ(readWholeFile(other), fileBefore);
    // The picked file's page replaced page 3, so the file was read.
    EXPECT_EQ(engine().dotPages[3][0], 0xF800u);
    EXPECT_EQ(engine().dotPages[3][1], 0xF800u);

    // The other way round: a file picked for an export is written, never read.
    const std::string target = files.file("target.txt");
    std::ofstream(target) << "F0 41 10 45 12 10 00 00 4E 6F 70 65 00 F7";
    answerDialog(target);
    // Here the export text press comes first and holds tag 0x9200 against the import text press.
    // The target is then overwritten with the text message while messageText stays as drawn.
    press(kExportText);
    press(kImportText);
    EXPECT_EQ(harness().editor().getPendingFileTag(), 0x9200);
    ASSERT_TRUE(waitForDialogEnd());
    EXPECT_EQ(readWholeFile(target), std::string(engine().textMessageHex));
    EXPECT_STREQ(engine().messageText, "Round trip!");
    // Once it has ended, the next dialog opens.
    press(kImportText);
    // After the dialog ends, a new press is accepted and sets the import-text tag 0x1200.
    EXPECT_EQ(harness().editor().getPendingFileTag(), 0x1200);
    ASSERT_TRUE(waitForDialogEnd());
}

TEST_F(FileDialog, AnExportThatCannotBeWrittenChangesNothing) {
    drawSomething();
    const Authored authored(engine());
    // A directory named like a .txt file cannot be written as one.
    std::filesystem::create_directory(files.file("folder.txt"));
    const std::string unwritable[] = {
        files.file("no-such-folder/page.txt"), files.file("no-such-folder/page.syx"),
        files.file("folder.txt"),
        files.file("shouting.TXT"), // neither file type
    };
    for (const std::string& path : unwritable) {
        SCOPED_TRACE(path);
        runDialog(kExportPage, path);
        runDialog(kExportText, path);
        EXPECT_EQ(Authored(engine()), authored);
    }
    // A failed export creates neither the missing folder nor a file with the unaccepted extension.
    EXPECT_FALSE(std::filesystem::exists(files.file("no-such-folder")));
    EXPECT_FALSE(std::filesystem::exists(files.file("shouting.TXT")));
}

TEST_F(FileDialog, AnImportBringingNothingUsableChangesNothing) {
    drawSomething();
    const Authored authored(engine());
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"empty.txt", ""},
        {"words.txt", "hello, this is not a message"},
        {"lower.txt", "f0 41 10 45 12 10 00 00 41 42 43 00 f7"},
        {"yamaha.txt", "F0 43 10 4C 06 00 00 41 F7"},
        {"nof7.syx", std::string("\xF0\x41\x10\x45\x12\x10\x00\x00\x41\x42\x43\x00", 12)},
        {"short.syx", std::string("\xF0\x41\x10\xF7", 4)},
        {"missing.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.file(c.name);
        // missing.txt is never written, so that import meets a file that does not exist.
        if (std::string(c.name) != "missing.txt")
            std::ofstream(path, std::ios::binary) << c.content;
        // Messages are cleared per case, so the count below covers only the two imports of that
        // case.
        clearSeen();
        runDialog(kImportPage, path);
        runDialog(kImportText, path);
        EXPECT_EQ(Authored(engine()), authored);
        // The editor is asked to refresh all the same, and still shows the user's work.
        EXPECT_EQ(uiUpdates(), 2u);
        EXPECT_EQ(menu2().textField->getText(), "Round trip!");
    }
}

TEST_F(FileDialog, ACancelledDialogSendsNothing) {
    drawSomething();
    const std::string a = files.file("a.txt");
    std::ofstream(a) << "F0 41 10 45 12 10 00 00 41 00 F7";
    clearSeen();
    // The dialog program printed a path but ended unsuccessfully.
    setenv("LUMIPANE_TEST_DIALOG_EXIT", "1", 1);
    runDialog(kImportText, a);
    runDialog(kExportPage, files.file("b.txt"));
    EXPECT_EQ(uiUpdates(), 0u);
    EXPECT_STREQ(engine().messageText, "Round trip!");
    EXPECT_FALSE(std::filesystem::exists(files.file("b.txt")));
}

TEST_F(FileDialog, WithoutADialogProgramNothingHappens) {
    // zenity is removed and no other dialog program is installed, so each press ends without a
    // dialog and sends no update.
    std::filesystem::remove(bin.file("zenity"));
    drawSomething();
    const Authored authored(engine());
    clearSeen();
    press(kImportPage);
    ASSERT_TRUE(waitForDialogEnd());
    press(kExportPage);
    ASSERT_TRUE(waitForDialogEnd());
    EXPECT_EQ(uiUpdates(), 0u);
    EXPECT_EQ(Authored(engine()), authored);
}

} // namespace
} // namespace lumipane::test
