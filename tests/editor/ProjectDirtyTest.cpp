// What the user changes in the editor marks the host's project changed (through
// IComponentHandler2::setDirty), so that the host saves it; what the host's MIDI
// changes, what only moves between screens, and what is only copied out do not.

#include <atomic>
#include <cstring>
#include <functional>

#include "AuthoringFixture.h"
#include "LcdProbes.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

using namespace Steinberg;

namespace lumipane::test {
namespace {

// A host's component handler that counts setDirty calls.
class RecordingHandler : public Vst::IComponentHandler, public Vst::IComponentHandler2 {
  public:
    // Only setDirty is recorded. The other handler calls accept and ignore whatever the controller
    // sends, except requestOpenEditor, which refuses.
    virtual ~RecordingHandler() = default;
    // Answers IComponentHandler2 with its own interface, and both IComponentHandler and FUnknown
    // with the first base. A controller that queries the handler it was given for
    // IComponentHandler2 therefore reaches setDirty. Each successful answer adds a reference for
    // the caller.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler2::iid)) {
            *obj = static_cast<Vst::IComponentHandler2*>(this);
        } else if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid) ||
                   FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<Vst::IComponentHandler*>(this);
        } else {
            *obj = nullptr;
            // An unknown interface clears *obj and returns without adding a reference.
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++references; }
    // The object deletes itself once the last reference is released, so nothing may touch it after
    // the count reaches zero.
    uint32 PLUGIN_API release() override {
        const uint32 left = --references;
        if (left == 0)
            delete this;
        return left;
    }
    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    // setDirty(true) counts into dirty and setDirty(false) into cleaned. The test below expects
    // cleaned to stay zero through every case.
    tresult PLUGIN_API setDirty(TBool state) override {
        (state ? dirty : cleaned) += 1;
        return kResultOk;
    }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return kResultFalse; }
    tresult PLUGIN_API startGroupEdit() override { return kResultOk; }
    tresult PLUGIN_API finishGroupEdit() override { return kResultOk; }

    int dirty = 0;
    int cleaned = 0;

  private:
    // The count starts at one, so the first reference belongs to whoever called new.
    std::atomic<uint32> references{1};
};

class ProjectDirty : public AuthoringTest {
  protected:
    // Every test starts with the recording handler set on the controller, so each case can read
    // handler->dirty afterwards.
    void SetUp() override {
        installDialog();
        handler = owned(new RecordingHandler);
        ASSERT_EQ(harness().plugin().controller()->setComponentHandler(handler), kResultOk);
    }
    // Opens the text message screen, clicks into its field, replaces the whole text with the given
    // one and ends the entry with Return.
    void typeText(const std::string& text) {
        show(kScreenMenu, 1);
        click(200, 147);
        ASSERT_TRUE(menu2().textField->isEditing());
        // Command+A selects the old text, so the Back that follows deletes all of it and only the
        // new text remains.
        driver().keyDown(
            lumigui::CKeyEvent{'a', lumigui::VirtualKey::NoKey, lumigui::kModifierCommand});
        driver().keyDown(lumigui::VirtualKey::Back);
        driver().typeText(text);
        driver().keyDown(lumigui::VirtualKey::Return);
    }
    // The dialog's answer is set before the click that opens the dialog, and the test fails if the
    // dialog does not end. The menu screen is shown in layout 1, any other screen in layout 0.
    void runDialog(int32_t screen, double x, double y, const std::string& path) {
        show(screen, screen == kScreenMenu ? 1 : 0);
        answerDialog(path);
        click(x, y);
        ASSERT_TRUE(waitForDialogEnd());
    }
    // A dot page with row 3 set to 0x0FF0 and a text message arrive as host MIDI through the
    // processor. The tick lets the editor take them in, and the test expects this path not to mark
    // the project.
    void playDotPage() {
        uint32_t rows[16] = {};
        rows[3] = 0x0FF0;
        harness().plugin().events().addSysex(dotPageMessage(0, rows), 0);
        harness().plugin().events().addSysex(textMessage("From the host"), 10);
        harness().plugin().process(64);
        harness().tick();
    }

    IPtr<RecordingHandler> handler;
};

// The cases run one after another on the same fixture, so each one sees the state the earlier ones
// left. dirty is reset for each case, but cleaned is not, so cleaned must stay zero over the whole
// run.
TEST_F(ProjectDirty, EveryUserEditMarksTheProjectChangedAndNothingElseDoes) {
    // The export case comes before the import case, so the import reads the file the export wrote.
    const std::string pageFile = bin.file("page.syx");
    struct Case {
        const char* name;
        std::function<void()> act;
        bool marks;
    };
    const Case cases[] = {
        // What the user makes.
        {"a dot clicked",
         [&] {
             show(kScreenEditor);
             // With cells 24 units wide and 11 tall, (84, 27) is the centre of column 3 in row 2.
             // The second test shows that this click changes dotPages[0][2].
             click(24 * 3 + 12, 11 * 2 + 5);
         },
         true},
        {"the page cleared",
         [&] {
             show(kScreenEditor);
             click(434, 130);
         },
         true},
        {"the page scrolled up",
         [&] {
             show(kScreenEditor);
             click(402, 66);
         },
         true},
        {"a setting stepped (device ID)",
         [&] {
             show(kScreenMenu);
             click(100, 222);
         },
         true},
        {"the text message typed", [&] { typeText("Typed by hand"); }, true},
        {"a page message pasted",
         [&] {
             show(kScreenEditor);
             // The right button on the page message pastes, while the left-button clicks in the
             // copy cases below only copy.
             click(200, 200, lumigui::kRButton);
         },
         true},
        {"a text message pasted",
         [&] {
             show(kScreenMenu, 1);
             click(100, 200, lumigui::kRButton);
         },
         true},
        {"a page message exported", [&] { runDialog(kScreenEditor, 434, 162, pageFile); }, false},
        {"a page message imported", [&] { runDialog(kScreenEditor, 402, 162, pageFile); }, true},
        {"an import cancelled",
         [&] {
             // The variable is set only around this one dialog and removed right after it, so the
             // later cases' dialogs run without it.
             setenv("LUMIPANE_TEST_DIALOG_EXIT", "1", 1);
             runDialog(kScreenEditor, 402, 162, "");
             unsetenv("LUMIPANE_TEST_DIALOG_EXIT");
         },
         false},
        // What only reads, copies or moves between screens.
        {"the text entry ended with the same text",
         [&] {
             // strnlen is bounded by kMessageTextSize, so the copy stops at the end of the buffer
             // even when no terminating zero lies inside it.
             const std::string same(engine().messageText,
                                    strnlen(engine().messageText, kMessageTextSize));
             typeText(same);
         },
         false},
        {"the page message copied",
         [&] {
             show(kScreenEditor);
             click(200, 210);
         },
         false},
        {"the text message copied",
         [&] {
             show(kScreenMenu, 1);
             click(200, 200);
         },
         false},
        {"the main, menu and edit buttons",
         [&] {
             // These three clicks go to the buttons across the top strip at x 80, 240 and 400.
             driver().click(80, 8);
             driver().click(240, 8);
             driver().click(400, 8);
         },
         false},
        {"the dot editor's next page", [&] { click(418, 8); }, false},
        // What the host's MIDI changes.
        {"a dot page and a text message played", [&] { playDotPage(); }, false},
        {"a state the host restores",
         [&] {
             // Saving and loading the same state stands for a host restoring the project, which
             // must not mark it changed.
             const std::vector<uint8_t> state = harness().plugin().saveState();
             EXPECT_EQ(harness().plugin().loadState(state), kResultOk);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler->dirty = 0;
        c.act();
        // Only whether setDirty(true) came is checked, so a case may call it more than once.
        EXPECT_EQ(handler->dirty > 0, c.marks) << handler->dirty << " calls";
        EXPECT_EQ(handler->cleaned, 0);
    }
}

// Without a handler, or one without IComponentHandler2, an edit still goes through.
TEST_F(ProjectDirty, AHostWithoutTheDirtyInterfaceStillTakesEdits) {
    // With the handler removed, the edit must still reach the engine, and the fixture's handler
    // must receive nothing.
    ASSERT_EQ(harness().plugin().controller()->setComponentHandler(nullptr), kResultOk);
    show(kScreenEditor);
    // Row 2 is cleared first, so the EXPECT_NE below proves the click set a dot.
    engine().dotPages[0][2] = 0;
    click(24 * 3 + 12, 11 * 2 + 5);
    EXPECT_NE(engine().dotPages[0][2], 0u);
    EXPECT_EQ(handler->dirty, 0);
}

} // namespace
} // namespace lumipane::test
