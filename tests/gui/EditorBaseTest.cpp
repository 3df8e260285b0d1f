// The editor base hosted through the plug-in frame and run loop, without a display.

#include "HostPlugFrame.h"
#include "PluginEditorSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

namespace lumigui {
namespace {

using lumipane::vsthost::HostPlugFrame;
using lumipane::vsthost::HostRunLoop;
using test::SampleEditor;

// Fixture: a run loop, a plug frame built on it, and a sample editor set onto that frame, with
// DISPLAY unset during each test. Teardown releases the three, newest first.
class EditorBase : public ::testing::Test {
  protected:
    void SetUp() override {
        // No display: the platform open fails, the editor must carry on regardless.
        if (const char* d = std::getenv("DISPLAY"))
            savedDisplay = d;
        // Without DISPLAY the platform window cannot open, yet attaching must still succeed;
        // platformOpened stays false.
        unsetenv("DISPLAY");
        runLoop = new HostRunLoop;
        plugFrame = new HostPlugFrame(runLoop);
        editor = new SampleEditor;
        editor->setFrame(plugFrame);
    }
    void TearDown() override {
        editor->release();
        plugFrame->release();
        runLoop->release();
        // When DISPLAY was unset, or set to an empty value, it is left unset after the test.
        if (!savedDisplay.empty())
            setenv("DISPLAY", savedDisplay.c_str(), 1);
    }
    // A fixed non-null value passed as the parent window in every attach.
    void* fakeParent() { return reinterpret_cast<void*>(uintptr_t{0x2a00001}); }

    std::string savedDisplay;
    HostRunLoop* runLoop = nullptr;
    HostPlugFrame* plugFrame = nullptr;
    SampleEditor* editor = nullptr;
};

// Only the X11 embed type is accepted. Attaching with another type fails before any open, and the
// editor keeps 480 x 288 and refuses a larger onSize.
TEST_F(EditorBase, SupportsOnlyTheX11EmbedWindowAndNoResizing) {
    EXPECT_EQ(editor->isPlatformTypeSupported("X11EmbedWindowID"), Steinberg::kResultTrue);
    EXPECT_EQ(editor->isPlatformTypeSupported("HWND"), Steinberg::kResultFalse);
    EXPECT_EQ(editor->attached(fakeParent(), "HWND"), Steinberg::kResultFalse);
    // opens counts open attempts, so 0 shows the failed attach never reached the open.
    EXPECT_EQ(editor->opens, 0);
    EXPECT_EQ(editor->canResize(), Steinberg::kResultFalse);
    Steinberg::ViewRect size;
    ASSERT_EQ(editor->getSize(&size), Steinberg::kResultTrue);
    EXPECT_EQ(size.getWidth(), 480);
    EXPECT_EQ(size.getHeight(), 288);
    Steinberg::ViewRect bigger{0, 0, 600, 400};
    EXPECT_EQ(editor->onSize(&bigger), Steinberg::kResultFalse);
}

// Once attached, each 33 ms tick must pass through notify and be answered kMessageNotified.
// Removing the editor must stop the ticks and leave no timer or handler in the run loop.
TEST_F(EditorBase, TimerTicksReachNotifyAndAreAnsweredNotified) {
    ASSERT_EQ(editor->attached(fakeParent(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    EXPECT_FALSE(editor->platformOpened);
    EXPECT_EQ(editor->getIdleRate(), 33);
    // Runs the loop until three ticks have arrived, giving up after 2000 ms.
    ASSERT_TRUE(runLoop->runUntil([&] { return editor->tickResults.size() >= 3; }, 2000));
    for (CMessageResult r : editor->tickResults)
        EXPECT_EQ(r, kMessageNotified);
    // The frame without a window tolerates invalidation and idle work.
    editor->getFrame()->invalid();
    editor->button->setValue(1.0f);
    editor->getFrame()->idle();

    editor->removed();
    // removed() drops the frame, so getFrame is null from here on.
    EXPECT_EQ(editor->getFrame(), nullptr);
    const size_t ticks = editor->tickResults.size();
    // 100 ms covers three 33 ms periods, yet no tick may arrive in it.
    runLoop->runFor(100);
    EXPECT_EQ(editor->tickResults.size(), ticks) << "removal stops the timer";
    EXPECT_EQ(runLoop->timerCount(), 0u);
    EXPECT_EQ(runLoop->handlerCount(), 0u);
}

// The 500 ms rate set before attaching is kept, and the 200 ms rate applies while running. 330 ms
// then gives one tick, with two allowed for timing, whereas at 500 ms none would fall in that
// span.
TEST_F(EditorBase, IdleRateChangesBeforeTheStartAndWhileRunning) {
    editor->setIdleRate(500);
    EXPECT_EQ(editor->getIdleRate(), 500);
    ASSERT_EQ(editor->attached(fakeParent(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    editor->setIdleRate(200);
    runLoop->runFor(330);
    EXPECT_GE(editor->tickResults.size(), 1u);
    EXPECT_LE(editor->tickResults.size(), 2u);
    editor->removed();
}

// When the open fails, attach returns false and no timer is registered, so 250 ms of running
// yields no ticks.
TEST_F(EditorBase, TimerStartsOnlyAfterASuccessfulOpen) {
    editor->failOpen = true;
    EXPECT_EQ(editor->attached(fakeParent(), "X11EmbedWindowID"), Steinberg::kResultFalse);
    runLoop->runFor(250);
    EXPECT_TRUE(editor->tickResults.empty());
    EXPECT_EQ(runLoop->timerCount(), 0u);
}

// A click at (50, 147) starts the sample editor's text entry. Backspace removes the 'i' and Return
// ends the entry with "H", giving one report. With focus gone, the next key is refused.
TEST_F(EditorBase, HostKeysReachTheFrame) {
    ASSERT_EQ(editor->attached(fakeParent(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    CFrame* frame = editor->getFrame();
    frame->platformOnMouseDown(CPoint(50, 147), kLButton);
    ASSERT_TRUE(editor->edit->isEditing());
    EXPECT_EQ(editor->onKeyDown(u'H', 0, 0), Steinberg::kResultTrue);
    EXPECT_EQ(editor->onKeyDown(u'i', 0, 0), Steinberg::kResultTrue);
    EXPECT_EQ(editor->onKeyDown(0, 1 /* KEY_BACK */, 0), Steinberg::kResultTrue);
    EXPECT_EQ(editor->onKeyDown(0, 4 /* KEY_RETURN */, 0), Steinberg::kResultTrue);
    EXPECT_EQ(editor->edit->getText(), "H");
    ASSERT_EQ(editor->reports.size(), 1u);
    EXPECT_EQ(editor->reports[0].first, 0x10001102);
    EXPECT_EQ(editor->onKeyDown(u'x', 0, 0), Steinberg::kResultFalse) << "no focus, no use";
    editor->removed();
}

TEST_F(EditorBase, KeysNothingUsesGoBackToTheHost) {
    // kResultTrue tells the host the key is taken (no transport, no shortcut).
    ASSERT_EQ(editor->attached(fakeParent(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    CFrame* frame = editor->getFrame();
    struct Case {
        bool editing;
        Steinberg::char16 key;
        Steinberg::int16 code;
        Steinberg::int16 modifiers;
        Steinberg::tresult expected;
    };
    // With no entry running, every key goes back to the host, even Space and Return. During entry,
    // characters, arrows, Backspace and Escape are taken, while Tab, command shortcuts and F1
    // still go to the host.
    const Case cases[] = {
        {false, u' ', 7 /* KEY_SPACE */, 0, Steinberg::kResultFalse},
        {false, u'a', 0, 0, Steinberg::kResultFalse},
        {false, 0, 4 /* KEY_RETURN */, 0, Steinberg::kResultFalse},
        {false, 0, 6 /* KEY_ESCAPE */, 0, Steinberg::kResultFalse},
        {false, 0, 11 /* KEY_LEFT */, 0, Steinberg::kResultFalse},
        {false, u's', 0, 4 /* command */, Steinberg::kResultFalse},
        {true, u' ', 7, 0, Steinberg::kResultTrue},
        {true, u'a', 0, 0, Steinberg::kResultTrue},
        {true, 0, 11, 0, Steinberg::kResultTrue},
        {true, 0, 1 /* KEY_BACK */, 0, Steinberg::kResultTrue},
        {true, 0, 2 /* KEY_TAB */, 0, Steinberg::kResultFalse},
        {true, u's', 0, 4, Steinberg::kResultFalse},
        {true, 0, 37 /* KEY_F1 */, 0, Steinberg::kResultFalse},
        {true, 0, 6, 0, Steinberg::kResultTrue},
    };
    for (const Case& c : cases) {
        // Focus is cleared so each case starts without an entry, and a click starts one only where
        // the case needs it.
        frame->setFocusView(nullptr);
        if (c.editing)
            frame->platformOnMouseDown(CPoint(50, 147), kLButton);
        ASSERT_EQ(editor->edit->isEditing(), c.editing);
        EXPECT_EQ(editor->onKeyDown(c.key, c.code, c.modifiers), c.expected)
            << "down " << c.editing << " " << int(c.key) << " " << c.code;
        // The release goes where the press went, even when the press ended the entry.
        EXPECT_EQ(editor->onKeyUp(c.key, c.code, c.modifiers), c.expected)
            << "up " << c.editing << " " << int(c.key) << " " << c.code;
    }
    editor->removed();
}

// Hosts tell a view it lost the keyboard (the user went to the host's window) and got
// it back. What was typed is taken as if the entry were ended, the keys are the host's
// again, and regaining the focus starts nothing by itself.
TEST_F(EditorBase, FocusLostEndsTheEntryKeepingTheTextAndRegainedStartsNothing) {
    ASSERT_EQ(editor->attached(fakeParent(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    CFrame* frame = editor->getFrame();
    // With no entry running, focus changes answer true and produce no report.
    EXPECT_EQ(editor->onFocus(true), Steinberg::kResultTrue) << "not editing: nothing happens";
    EXPECT_EQ(editor->onFocus(false), Steinberg::kResultTrue);
    EXPECT_TRUE(editor->reports.empty());

    frame->platformOnMouseDown(CPoint(50, 147), kLButton);
    ASSERT_TRUE(editor->edit->isEditing());
    EXPECT_EQ(editor->onKeyDown(u'O', 0, 0), Steinberg::kResultTrue);
    EXPECT_EQ(editor->onKeyDown(u'k', 0, 0), Steinberg::kResultTrue);
    // Losing the focus mid-entry takes "Ok" as if the entry had ended: one report, and editing
    // stops.
    EXPECT_EQ(editor->onFocus(false), Steinberg::kResultTrue);
    EXPECT_FALSE(editor->edit->isEditing());
    EXPECT_EQ(editor->edit->getText(), "Ok");
    ASSERT_EQ(editor->reports.size(), 1u);
    EXPECT_EQ(editor->reports[0].first, 0x10001102);
    EXPECT_EQ(editor->onKeyDown(u'x', 0, 0), Steinberg::kResultFalse) << "the keys are the host's";

    EXPECT_EQ(editor->onFocus(true), Steinberg::kResultTrue);
    EXPECT_FALSE(editor->edit->isEditing());
    EXPECT_EQ(editor->edit->getText(), "Ok");
    EXPECT_EQ(editor->reports.size(), 1u);
    // A click starts the entry again as before.
    frame->platformOnMouseDown(CPoint(50, 147), kLButton);
    EXPECT_TRUE(editor->edit->isEditing());
    editor->removed();
    // After removal a focus loss still answers true, with no entry left to end.
    EXPECT_EQ(editor->onFocus(false), Steinberg::kResultTrue) << "removed: nothing to end";
}

// keyEventFromHost maps the host's character, code and modifier bits onto the toolkit's key event.
// Per these cases, code 19 is Enter, 22 Delete, 10 Home, and bits 1, 2 and 4 are shift, alt and
// command. Characters such as é pass through unchanged.
TEST(HostKeys, VirtualKeysAndModifiersTranslate) {
    struct Case {
        Steinberg::char16 key;
        Steinberg::int16 code;
        Steinberg::int16 modifiers;
        CKeyEvent expected;
    };
    const Case cases[] = {
        {u'a', 0, 4, {U'a', VirtualKey::NoKey, kModifierCommand}},
        {0, 6, 0, {0, VirtualKey::Escape, 0}},
        {0, 19, 1, {0, VirtualKey::Enter, kModifierShift}},
        {0, 22, 2, {0, VirtualKey::Delete, kModifierAlt}},
        {0, 11, 0, {0, VirtualKey::Left, 0}},
        {0, 10, 0, {0, VirtualKey::Home, 0}},
        {u'\u00e9', 0, 0, {U'\u00e9', VirtualKey::NoKey, 0}},
    };
    for (const Case& c : cases) {
        const CKeyEvent e = keyEventFromHost(c.key, c.code, c.modifiers);
        EXPECT_EQ(e.character, c.expected.character) << c.code;
        EXPECT_EQ(e.virt, c.expected.virt) << c.code;
        EXPECT_EQ(e.modifiers, c.expected.modifiers) << c.code;
    }
}

} // namespace
} // namespace lumigui

namespace lumigui {
namespace {

// The result of getSize is ignored, so a failing call returns the default rect.
Steinberg::ViewRect sizeOf(Steinberg::IPlugView& view) {
    Steinberg::ViewRect size;
    view.getSize(&size);
    return size;
}

// Scale 2 doubles the reported size from 480 x 288 to 960 x 576 and makes one resize request.
// After the host grants it, the frame takes scale 2 while its view size stays 480 x 288.
TEST_F(EditorBase, TheHostsContentScaleResizesTheWindowButNotTheViews) {
    Steinberg::IPlugViewContentScaleSupport* scaling = nullptr;
    // queryInterface hands back a reference that the test releases at the end.
    ASSERT_EQ(editor->queryInterface(Steinberg::IPlugViewContentScaleSupport::iid,
                                     reinterpret_cast<void**>(&scaling)),
              Steinberg::kResultOk);
    ASSERT_NE(scaling, nullptr);
    ASSERT_EQ(editor->attached(fakeParent(), "X11EmbedWindowID"), Steinberg::kResultTrue);

    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), Steinberg::kResultTrue);
    EXPECT_EQ(plugFrame->resizeRequests(), 1);
    EXPECT_EQ(sizeOf(*editor).getWidth(), 960);
    EXPECT_EQ(sizeOf(*editor).getHeight(), 576);
    Steinberg::ViewRect granted{0, 0, 960, 576};
    EXPECT_EQ(editor->onSize(&granted), Steinberg::kResultTrue);
    ASSERT_NE(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getFrame()->getScaleFactor(), 2.0);
    EXPECT_EQ(editor->getFrame()->getViewSize(), CRect(0, 0, 480, 288));

    // The same factor again asks for nothing; 1.5 rounds the window to whole pixels.
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), Steinberg::kResultTrue);
    EXPECT_EQ(plugFrame->resizeRequests(), 1);
    // 1.5 x 480 = 720 and 1.5 x 288 = 432, both whole pixels.
    EXPECT_EQ(scaling->setContentScaleFactor(1.5f), Steinberg::kResultTrue);
    EXPECT_EQ(sizeOf(*editor).getWidth(), 720);
    EXPECT_EQ(sizeOf(*editor).getHeight(), 432);
    scaling->release();
}

// A factor given before attaching already changes the reported size (3 x 480 = 1440) and becomes
// the frame's scale once attached.
TEST_F(EditorBase, AFactorGivenBeforeTheWindowOpensAppliesToIt) {
    EXPECT_EQ(editor->setContentScaleFactor(3.0f), Steinberg::kResultTrue);
    EXPECT_EQ(sizeOf(*editor).getWidth(), 1440);
    ASSERT_EQ(editor->attached(fakeParent(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    ASSERT_NE(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getFrame()->getScaleFactor(), 3.0);
}

// Zero, a negative, 0.1, 8 and NaN are refused. None asks for a resize, and the width and factor
// stay at 480 and 1.0.
TEST_F(EditorBase, FactorsOutsideTheRangeAreRefusedAndChangeNothing) {
    for (float bad : {0.0f, -2.0f, 0.1f, 8.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(editor->setContentScaleFactor(bad), Steinberg::kResultFalse) << bad;
    EXPECT_EQ(plugFrame->resizeRequests(), 0);
    EXPECT_EQ(sizeOf(*editor).getWidth(), 480);
    EXPECT_EQ(editor->getContentScaleFactor(), 1.0);
}

} // namespace
} // namespace lumigui
