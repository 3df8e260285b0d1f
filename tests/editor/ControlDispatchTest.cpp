// The editor's control dispatch through real clicks: which control sends which command,
// on which report of its kick button, and what a control lacking the editor's tag bit
// does (nothing).

#include "AuthoringFixture.h"
#include "KickButton.h"
#include "MainViews.h"

namespace lumipane::test {
namespace {

// The editor's tag bit, OR'd onto a command to make a tag the editor acts on; the echo carries
// only the low 16 bits, so kBit | 0x3021 echoes as 0x3021.
constexpr int32_t kBit = 0x10000000;

// One control, found by its screen and a point in item coordinates; click() adds kItemLeft and
// kItemTop, so (100, 39) lands at (116, 71) in the editor window.
struct ClickCase {
    const char* name;
    int32_t screen;
    int32_t subScreen;
    double x, y;         // in the item's coordinates
    int32_t command;     // the echo a click released over the control brings
    bool sendsOnDragOff; // acts on the 0.0 report, which a drag-off release gives too
};

// One control of each row of the dispatch table that sends a command.
const ClickCase kSendingControls[] = {
    {"display time", kScreenMenu, 0, 100, 39, 0x1001, false},
    {"lcd contrast", kScreenMenu, 0, 100, 100, 0x1002, false},
    {"lcd color", kScreenMenu, 0, 100, 161, 0x1003, false},
    {"device id", kScreenMenu, 0, 100, 222, 0x1004, false},
    {"bar animation", kScreenMenu, 0, 300, 39, 0x1005, false},
    {"bar display type", kScreenMenu, 0, 300, 100, 0x1006, false},
    {"peak hold type", kScreenMenu, 0, 300, 161, 0x1007, false},
    {"sysex format", kScreenMenu, 0, 440, 238, 0x1008, false},
    {"copy text message", kScreenMenu, 1, 200, 200, 0x1115, true},
    {"scroll left", kScreenEditor, 0, 402, 34, 0x3001, false},
    {"scroll right", kScreenEditor, 0, 434, 34, 0x3002, false},
    {"scroll up", kScreenEditor, 0, 402, 66, 0x3003, false},
    {"scroll down", kScreenEditor, 0, 434, 66, 0x3004, false},
    {"mirror", kScreenEditor, 0, 402, 98, 0x3005, false},
    {"flip", kScreenEditor, 0, 434, 98, 0x3006, false},
    {"invert", kScreenEditor, 0, 402, 130, 0x3007, false},
    {"clear", kScreenEditor, 0, 434, 130, 0x3008, false},
    {"next page", kScreenEditor, 0, 418, 8, 0x300B, false},
    {"copy page message", kScreenEditor, 0, 200, 210, 0x3021, false},
    {"top-left dot", kScreenEditor, 0, 12, 5, 0x3100, false},
    {"bottom-right dot", kScreenEditor, 0, 372, 170, 0x31FF, false},
    {"dot row 2 column 5", kScreenEditor, 0, 5 * 24 + 1, 2 * 11 + 1, 0x3125, false},
};

// Adds nothing to the fixture; each test starts with no harness, and the first harness() call
// builds it.
class ControlDispatch : public AuthoringTest {};

// Seen messages are cleared after show(), so only what the click itself produced is counted.
TEST_F(ControlDispatch, AClickReleasedOverAControlSendsItsCommandOnce) {
    for (const ClickCase& c : kSendingControls) {
        SCOPED_TRACE(c.name);
        show(c.screen, c.subScreen);
        clearSeen();
        click(c.x, c.y);
        // The kick button reports 1.0 then 0.0; commands acting on 1.0 carry that value.
        const double value = c.sendsOnDragOff ? 0.0 : 1.0;
        // Exactly one echo is expected; a control acting on both the 1.0 and the 0.0 report would
        // give two and fail. For example, scroll left gives {0x3001, 1.0} and copy text message
        // gives {0x1115, 0.0}.
        EXPECT_EQ(echoes(), (std::vector<Echo>{{c.command, value}}));
    }
}

// The press at (x, y) is real, but the release at item (-10, -20) is outside the display area.
TEST_F(ControlDispatch, DraggingOffBeforeTheReleaseSendsOnlyWhatActsOnEveryRelease) {
    for (const ClickCase& c : kSendingControls) {
        SCOPED_TRACE(c.name);
        show(c.screen, c.subScreen);
        clearSeen();
        // Released outside the editor's display area, over no control.
        dragOff(c.x, c.y, -10, -20);
        // Only rows acting on the 0.0 report expect their command, with value 0.0; among these
        // controls that is only copy text message. Every other row must send nothing.
        const std::vector<Echo> expected =
            c.sendsOnDragOff ? std::vector<Echo>{{c.command, 0.0}} : std::vector<Echo>{};
        EXPECT_EQ(echoes(), expected);
    }
}

// Display time steps by one per click and wraps at 16, contrast is clicked twice, and the sysex
// format button toggles.
TEST_F(ControlDispatch, ClickedSettingsStepTheEngine) {
    show(kScreenMenu, 0);
    const int32_t time = engine().displayTimeIndex;
    const int32_t contrast = engine().lcdContrast;
    const SysexFormat format = engine().sysexFormat;
    click(100, 39);
    click(100, 100);
    click(100, 100);
    click(440, 238);
    // Example: a display time index of 15 comes back to 0, and a contrast of 15 becomes 1.
    EXPECT_EQ(engine().displayTimeIndex, (time + 1) % 16);
    EXPECT_EQ(engine().lcdContrast, (contrast + 2) % 16);
    EXPECT_EQ(engine().sysexFormat, otherFormat(format));
}

// The dispatch rules on the reported value, including the exact bounds, tried with a
// stand-alone button so that any value can be reported.
TEST_F(ControlDispatch, EachRowActsOnItsReportedValues) {
    // A tag and the value the button reports for it, with whether that value makes the editor
    // send.
    struct ValueCase {
        int32_t tag;
        float value;
        bool sends;
    };
    // The boundary pairs read as follows: 0x1001 sends at 0.5 and 0x1008 stays silent at 0.49,
    // 0x1115 sends at 0.49 but not at 0.5, and the dot tags send at 0.51 but not at 0.5. Tags just
    // outside a row's range (0x1000, 0x1009, 0x300C, 0x3022, 0x1116, 0x2001) send nothing.
    const ValueCase cases[] = {
        {kBit | 0x1001, 0.5f, true},
        {kBit | 0x1008, 0.49f, false},
        {kBit | 0x1000, 1.0f, false},
        {kBit | 0x1009, 1.0f, false},
        {kBit | 0x1115, 0.49f, true},
        {kBit | 0x1115, 0.5f, false},
        {kBit | 0x3001, 0.5f, true},
        {kBit | 0x3008, 0.0f, false},
        {kBit | 0x300B, 1.0f, true},
        {kBit | 0x3021, 0.5f, true},
        {kBit | 0x3021, 0.0f, false},
        {kBit | 0x3022, 1.0f, false},
        {kBit | 0x300C, 1.0f, false},
        {kBit | 0x3100, 0.5f, false},
        {kBit | 0x3100, 0.51f, true},
        {kBit | 0x31AB, 1.0f, true},
        {kBit | 0x3100, 0.0f, false},
        {kBit | 0x1116, 0.0f, false},
        {kBit | 0x2001, 1.0f, false},
        // Without the editor's tag bit nothing acts, whatever the group.
        {0x1001, 1.0f, false},
        {0x3100, 1.0f, false},
        {0x00003021, 1.0f, false},
        {0x20001001, 1.0f, false},
    };
    // The buttons below are never added to a view; they only serve as the control handed to
    // valueChanged.
    show(kScreenEditor);
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.tag << " at " << c.value);
        clearSeen();
        // Created with the editor as listener and released with forget() once valueChanged has
        // returned.
        auto* button = new lumigui::CKickButton(lumigui::CRect(0, 0, 10, 10), &harness().editor(),
                                                c.tag, nullptr);
        button->setValueNormalized(c.value);
        harness().editor().valueChanged(button);
        button->forget();
        // Comparing against double(c.value) keeps the float rounding of 0.49f on both sides; {kBit
        // | 0x1001, 0.5f} expects {0x1001, 0.5}.
        const std::vector<Echo> expected =
            c.sends ? std::vector<Echo>{{c.tag & 0xFFFF, double(c.value)}} : std::vector<Echo>{};
        EXPECT_EQ(echoes(), expected);
        // None of these tags may leave a file dialog pending.
        EXPECT_EQ(harness().editor().getPendingFileTag(), 0);
    }
}

// Tag 0x5001 is tried at both reports. At 0.0 the editor view stays with no echo; at 1.0 the first
// main view is shown, 0x8001 is echoed and the engine's screen becomes kScreenMain.
TEST_F(ControlDispatch, TheCreditButtonReturnsToTheFirstMainViewWhenReleasedOverIt) {
    for (const float value : {0.0f, 1.0f}) {
        show(kScreenEditor);
        clearSeen();
        auto* button = new lumigui::CKickButton(lumigui::CRect(0, 0, 10, 10), &harness().editor(),
                                                kBit | 0x5001, nullptr);
        button->setValueNormalized(value);
        harness().editor().valueChanged(button);
        button->forget();
        if (value < 0.5f) {
            EXPECT_EQ(display().currentItem,
                      static_cast<MainVSTGUIEditor::ContDisplayItem*>(display().editorView1));
            EXPECT_TRUE(echoes().empty());
        } else {
            EXPECT_EQ(display().currentItem, display().mainView1);
            EXPECT_EQ(echoes(), (std::vector<Echo>{{0x8001, 0.0}}));
            EXPECT_EQ(engine().uiScreen, kScreenMain);
        }
    }
}

// After detachEngine, both a dot click and a scroll click must leave no echo and leave row 0 of
// page 0 empty.
TEST_F(ControlDispatch, NothingIsSentAfterTheEngineIsGone) {
    show(kScreenEditor);
    harness().editor().detachEngine();
    clearSeen();
    click(12, 5);
    click(402, 34);
    EXPECT_TRUE(echoes().empty());
    EXPECT_EQ(engine().dotPages[0][0], 0u);
}

TEST_F(ControlDispatch, FileButtonsOpenTheirDialogOnTheirOwnReport) {
    struct FileCase {
        const char* name;
        int32_t screen;
        int32_t subScreen;
        double x, y;
        int32_t fileTag;
        // The text buttons open their dialog on the 0.0 report, so a drag-off opens them again;
        // the page buttons do not.
        bool opensOnDragOff;
    };
    // Each export tag differs from its import tag only in the 0x8000 bit.
    const FileCase cases[] = {
        {"import text", kScreenMenu, 1, 24, 148, 0x1200, true},
        {"export text", kScreenMenu, 1, 425, 148, 0x9200, true},
        {"import page", kScreenEditor, 0, 402, 162, 0x1100, false},
        {"export page", kScreenEditor, 0, 434, 162, 0x9100, false},
    };
    // Cancelled at once: the stand-in prints nothing and fails.
    installDialog();
    // The fixture's destructor unsets this variable again.
    setenv("LUMIPANE_TEST_DIALOG_EXIT", "1", 1);
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.screen, c.subScreen);
        clearSeen();
        click(c.x, c.y);
        // The tag stays pending while the dialog runs; waitForDialogEnd runs the event loop until
        // it clears or the limit passes. A false result stops the test.
        EXPECT_EQ(harness().editor().getPendingFileTag(), c.fileTag);
        ASSERT_TRUE(waitForDialogEnd());
        dragOff(c.x, c.y, -10, -20);
        // After the drag-off, only the text buttons are pending again.
        EXPECT_EQ(harness().editor().getPendingFileTag(), c.opensOnDragOff ? c.fileTag : 0);
        ASSERT_TRUE(waitForDialogEnd());
        // A cancelled dialog sends nothing: no import, so no refresh request.
        for (const SeenMessage& m : harness().plugin().seen)
            EXPECT_NE(m.id, "Processor:uiUpdate");
        // A file button sends no echo, neither on the click nor on the drag-off.
        EXPECT_TRUE(echoes().empty());
    }
}

} // namespace
} // namespace lumipane::test
