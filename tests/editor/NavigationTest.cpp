// The navigation strip driven with the mouse: its three buttons, the right-click menus
// with their anchors, and the screen each choice shows and tells the engine.

#include <gtest/gtest.h>

#include <optional>

#include "ContFrame.h"
#include "CreditView.h"
#include "EditorHarness.h"
#include "EditorView1.h"
#include "MainViews.h"
#include "MenuView1.h"
#include "MenuView2.h"

namespace lumipane::test {
namespace {

using Item = MainVSTGUIEditor::ContDisplayItem;
using lumigui::kLButton;
using lumigui::kMButton;
using lumigui::kRButton;
using lumigui::kShift;

// Centres of the three 160-pixel-wide buttons along the strip's top 16 pixels: main 0 to 160, menu
// 160 to 320, edit 320 to 480, as the right-click cases below bear out.
constexpr int kMainX = 80;
constexpr int kMenuX = 240;
constexpr int kEditX = 400;

// Tag and normalized value of a screen command, read back from the processor's echo.
struct SentScreen {
    int64_t tag;
    double value;
};

// The screen command the editor sent, as the processor's answer repeats it.
std::optional<SentScreen> lastScreenCommand(PluginHarness& plugin) {
    // Walks seen from newest to oldest, so the latest matching update wins; entries lacking a tag
    // or a value are skipped.
    for (auto it = plugin.seen.rbegin(); it != plugin.seen.rend(); ++it)
        if (it->id == "GUIEditor:gbValueUpdate" && it->hasTag && it->hasValue)
            return SentScreen{it->tag, it->value};
    // No screen command at all gives nullopt, which tests use to assert that nothing was sent.
    return std::nullopt;
}

class Navigation : public ::testing::Test {
  protected:
    Item* current() { return h.display().currentItem; }
    MainVSTGUIEditor::ContFrame& strip() { return *h.editor().getNavigation(); }
    lumigui::CView* popup() { return h.editor().getFrame()->getModalView(); }
    // Clicks entry `index` of the pop-up now open.
    void choose(int index) {
        ASSERT_NE(popup(), nullptr);
        // Entries are 20 pixels tall, starting 1 pixel under the pop-up's top; entry 6 is clicked
        // at top + 131, 30 pixels in from the left.
        const lumigui::CRect r = popup()->getViewSize();
        h.driver().click(r.left + 30, r.top + 1 + 20 * index + 10);
    }
    void expectSent(int64_t tag, double value) {
        const auto sent = lastScreenCommand(h.plugin());
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->tag, tag);
        EXPECT_NEAR(sent->value, value, 1e-6);
    }
    void lightEveryDot(MainVSTGUIEditor::DotMatrixItem& item) {
        // shownPage 0 with every row 0xFFFF lights all 256 dots, so a later dark dot proves the
        // view was cleared.
        DisplayFrame all;
        all.shownPage = 0;
        std::fill(std::begin(all.rows), std::end(all.rows), 0xFFFFu);
        item.drawFrame(EngineSnapshot{}, all);
    }

    // gtest builds a new fixture for each test, so each one starts from a fresh editor showing the
    // first layout.
    EditorHarness h;
};

TEST_F(Navigation, TheMainButtonTogglesTheTwoLayoutsClearingEach) {
    lightEveryDot(*h.display().mainView2);
    h.plugin().clearSeen();
    // From the first layout the main button shows the second, clearing it, and sends 0x8001 with
    // sub-screen 1 as 1/15.
    h.driver().click(kMainX, 8);
    ASSERT_EQ(current(), static_cast<Item*>(h.display().mainView2));
    EXPECT_FALSE(h.display().mainView2->isLit(0, 0));
    expectSent(0x8001, 1.0 / 15.0);
    EXPECT_EQ(h.engine().uiScreen, kScreenMain);
    EXPECT_EQ(h.engine().uiSubScreen, 1);

    lightEveryDot(*h.display().mainView1);
    // Pressing again returns to the first layout, also cleared, with value 0.
    h.driver().click(kMainX, 8);
    ASSERT_EQ(current(), static_cast<Item*>(h.display().mainView1));
    EXPECT_FALSE(h.display().mainView1->isLit(7, 7));
    expectSent(0x8001, 0.0);
    EXPECT_EQ(h.engine().uiSubScreen, 0);
}

TEST_F(Navigation, FromAnotherScreenTheMainButtonShowsTheSecondLayoutAsLastDrawn) {
    // Arriving from the text screen, the second layout is shown as drawn, not cleared: dot (5, 5)
    // stays lit.
    h.display().showScreen(kScreenMenu, 1);
    lightEveryDot(*h.display().mainView2);
    h.driver().click(kMainX, 8);
    ASSERT_EQ(current(), static_cast<Item*>(h.display().mainView2));
    EXPECT_TRUE(h.display().mainView2->isLit(5, 5));
    expectSent(0x8001, 1.0 / 15.0);
}

TEST_F(Navigation, TheMenuButtonTogglesTheConfigurationAndTextScreens) {
    // Each press flips between the two menu sub-screens, sending 0 or 1/15 with tag 0x8002.
    h.driver().click(kMenuX, 8);
    EXPECT_EQ(current(), static_cast<Item*>(h.display().menuView1));
    expectSent(0x8002, 0.0);
    EXPECT_EQ(h.engine().uiScreen, kScreenMenu);
    h.driver().click(kMenuX, 8);
    EXPECT_EQ(current(), static_cast<Item*>(h.display().menuView2));
    expectSent(0x8002, 1.0 / 15.0);
    EXPECT_EQ(h.engine().uiSubScreen, 1);
    h.driver().click(kMenuX, 8);
    EXPECT_EQ(current(), static_cast<Item*>(h.display().menuView1));
}

TEST_F(Navigation, TheEditButtonShowsTheDotEditorAndOnItSwitchesNothing) {
    h.driver().click(kEditX, 8);
    ASSERT_EQ(current(), static_cast<Item*>(h.display().editorView1));
    expectSent(0x8003, 0.0);
    EXPECT_EQ(h.engine().uiScreen, kScreenEditor);
    // The child count taken before the second press shows the edit screen is not rebuilt, though
    // the command is sent again.
    const int32_t childCount = h.display().getNbViews();
    h.plugin().clearSeen();
    h.driver().click(kEditX, 8);
    EXPECT_EQ(current(), static_cast<Item*>(h.display().editorView1));
    EXPECT_EQ(h.display().getNbViews(), childCount);
    expectSent(0x8003, 0.0);
}

TEST_F(Navigation, APressReleasedOutsideTheButtonDoesNothing) {
    h.plugin().clearSeen();
    h.driver().mouseDown(kMainX, 8);
    // Dragging to y 150, outside the strip, before release cancels the press: no screen change and
    // no command.
    h.driver().mouseMoved(kMainX, 150, kLButton);
    h.driver().mouseUp(kMainX, 150);
    EXPECT_EQ(current(), static_cast<Item*>(h.display().mainView1));
    EXPECT_FALSE(lastScreenCommand(h.plugin()));
}

// Which menu a press opens, and where: a right click alone, modifier keys allowed.
TEST_F(Navigation, ARightClickAloneOpensTheMenuOfTheButtonBelowItsButton) {
    struct Case {
        double x, y;
        int32_t buttons;
        int menu; // 0 display mode, 1 screen, 2 page, -1 none
    };
    // 159.5 against 160 marks the boundary between the main and menu buttons, 479 is still the
    // edit button, and y 100 or 20 falls below the strip; shift or control with the right button
    // still opens a menu, another mouse button with it does not.
    const Case cases[] = {
        {kMainX, 8, kRButton, 0},
        {kMainX, 8, kRButton | kShift, 0},
        {0, 0, kRButton, 0},
        {kMenuX, 8, kRButton, 1},
        {159.5, 15, kRButton, 0},
        {160, 15, kRButton, 1},
        {kEditX, 8, kRButton, 2},
        {479, 8, kRButton, 2},
        {kEditX, 8, kRButton | lumigui::kControl, 2},
        {kMainX, 8, kRButton | kLButton, -1},
        {kMainX, 8, kMButton, -1},
        {kMainX, 8, kRButton | kMButton, -1},
        {kMainX, 100, kRButton, -1},
        {kEditX, 20, kRButton, -1},
    };
    // Each pop-up opens at its button's left edge, just under the 16-pixel strip.
    const lumigui::CPoint anchors[] = {{0, 16}, {160, 16}, {320, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "press at " << c.x << "," << c.y << " buttons 0x" << std::hex << c.buttons);
        // The three menus in the order that Case::menu indexes.
        lumigui::COptionMenu* const menus[] = {strip().displayModeMenu, strip().screenMenu,
                                               strip().pageMenu};
        h.driver().mouseDown(c.x, c.y, c.buttons);
        h.driver().mouseUp(c.x, c.y, c.buttons);
        if (c.menu < 0) {
            EXPECT_EQ(popup(), nullptr);
            for (lumigui::COptionMenu* m : menus)
                EXPECT_FALSE(m->isPoppedUp());
            continue;
        }
        EXPECT_TRUE(menus[c.menu]->isPoppedUp());
        ASSERT_NE(popup(), nullptr);
        EXPECT_EQ(popup()->getViewSize().getTopLeft(), anchors[c.menu]);
        // Escape closes it without a choice.
        h.driver().keyDown(lumigui::VirtualKey::Escape);
        EXPECT_EQ(popup(), nullptr);
    }
}

TEST_F(Navigation, TheDisplayModeMenuShowsEitherLayoutOrTheCredits) {
    struct Case {
        int entry;
        Item* (*item)(MainVSTGUIEditor::ContDisplay&);
        int64_t tag;
        double value;
        int32_t screen;
    };
    // Entry 0 is the first layout, 1 the second and 2 the credits; the order 1, 2, 0 makes each
    // choice leave a different screen. Both layouts are lit first, so either one shown from the
    // menu must come back cleared.
    const Case cases[] = {
        {1, [](auto& d) -> Item* { return d.mainView2; }, 0x8001, 1.0 / 15.0, kScreenMain},
        {2, [](auto& d) -> Item* { return d.creditView; }, 0x8000, 0.0, kScreenCredit},
        {0, [](auto& d) -> Item* { return d.mainView1; }, 0x8001, 0.0, kScreenMain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        lightEveryDot(*h.display().mainView1);
        lightEveryDot(*h.display().mainView2);
        // Only the press is sent: the pop-up is open after mouse down, and choose's click picks
        // the entry.
        h.driver().mouseDown(kMainX, 8, kRButton);
        choose(c.entry);
        ASSERT_EQ(current(), c.item(h.display()));
        expectSent(c.tag, c.value);
        EXPECT_EQ(h.engine().uiScreen, c.screen);
        if (c.screen == kScreenMain) {
            EXPECT_FALSE(static_cast<MainVSTGUIEditor::DotMatrixItem*>(current())->isLit(8, 8));
        }
    }
}

TEST_F(Navigation, TheScreenMenuShowsTheConfigurationOrTheTextScreen) {
    h.driver().mouseDown(kMenuX, 8, kRButton);
    choose(1);
    EXPECT_EQ(current(), static_cast<Item*>(h.display().menuView2));
    expectSent(0x8002, 1.0 / 15.0);
    h.driver().mouseDown(kMenuX, 8, kRButton);
    choose(0);
    EXPECT_EQ(current(), static_cast<Item*>(h.display().menuView1));
    expectSent(0x8002, 0.0);
}

TEST_F(Navigation, ThePageMenuOpensTheDotEditorOnTheChosenPage) {
    h.driver().mouseDown(kEditX, 8, kRButton);
    // The page goes as page / 9, so entry 6 sends 6/9 and the engine's editPage becomes 6.
    choose(6);
    EXPECT_EQ(current(), static_cast<Item*>(h.display().editorView1));
    expectSent(0x8004, 6.0 / 9.0);
    EXPECT_EQ(h.engine().uiScreen, kScreenEditor);
    EXPECT_EQ(h.engine().editPage, 6);
    // The engine's answer selects the page in the menu.
    EXPECT_EQ(strip().pageMenu->getCurrentIndex(), 6);
}

TEST_F(Navigation, AMenuClosedWithoutAChoiceChangesNothing) {
    h.plugin().clearSeen();
    h.driver().mouseDown(kMainX, 8, kRButton);
    ASSERT_NE(popup(), nullptr);
    // A click outside the pop-up closes it and is not passed on.
    h.driver().click(400, 200);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(current(), static_cast<Item*>(h.display().mainView1));
    EXPECT_FALSE(lastScreenCommand(h.plugin()));
}

// The message format decides how many pages there are; the format command's answer
// updates the menu.
TEST_F(Navigation, ThePageMenuFollowsTheMessageFormat) {
    lumigui::COptionMenu& menu = *strip().pageMenu;
    // A page command sent directly also moves the menu's selection.
    ASSERT_EQ(h.plugin().sendValueChange(0x8004, 4.0 / 9.0), Steinberg::kResultOk);
    ASSERT_EQ(h.engine().editPage, 4);
    EXPECT_EQ(menu.getCurrentIndex(), 4);

    // Each 0x1008 command toggles sysexFormat; format 1 leaves only the first page enabled and
    // resets the selection to it.
    ASSERT_EQ(h.plugin().sendValueChange(0x1008, 1.0), Steinberg::kResultOk);
    ASSERT_EQ(h.engine().sysexFormat, SysexFormat(1));
    EXPECT_TRUE(menu.getEntry(0)->isEnabled());
    for (int i = 1; i < 10; ++i)
        EXPECT_FALSE(menu.getEntry(i)->isEnabled()) << "page " << i + 1;
    EXPECT_EQ(menu.getCurrentIndex(), 0);
    // A disabled page can't be chosen.
    h.plugin().clearSeen();
    h.driver().mouseDown(kEditX, 8, kRButton);
    // Entry 3 is disabled here: the click leaves the pop-up open and sends nothing, so Escape
    // closes it.
    choose(3);
    EXPECT_NE(popup(), nullptr);
    EXPECT_FALSE(lastScreenCommand(h.plugin()));
    h.driver().keyDown(lumigui::VirtualKey::Escape);

    // The second toggle restores format 0, re-enabling all ten pages, and the selection follows
    // the engine's page again.
    ASSERT_EQ(h.plugin().sendValueChange(0x1008, 1.0), Steinberg::kResultOk);
    ASSERT_EQ(h.engine().sysexFormat, SysexFormat(0));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(menu.getEntry(i)->isEnabled()) << "page " << i + 1;
    EXPECT_EQ(menu.getCurrentIndex(), h.engine().editPage);
}

} // namespace
} // namespace lumipane::test
