// Option menu: value mapping, pop-up, choice, dismissal and re-entrant reports.

#include "OptionMenu.h"
#include "Frame.h"
#include "GuiTestSupport.h"
#include "KickButton.h"
#include "OffscreenDriver.h"

#include <gtest/gtest.h>

namespace lumigui {
namespace {

using test::RecordingListener;
using test::Report;
using Reports = std::vector<Report>;

// Fixture with a 480 by 288 frame driven off screen, a ten-entry pop-up menu kept outside the view
// tree, and a kick button under the whole frame whose listener catches any click that gets past
// the pop-up.
class OptionMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frame = new CFrame(CRect(0, 0, 480, 288));
        driver = std::make_unique<OffscreenDriver>(frame);
        // Like the editor's page menu: not in the view tree, only popped up.
        menu = new COptionMenu(CRect(0, 0, 1, 1), &listener, 0x100080A0);
        // Check style puts a mark in the current entry's row, which the last test looks for.
        menu->setStyle(COptionMenu::kPopupStyle | COptionMenu::kCheckStyle);
        // Entry tags follow the menu's own tag one by one, but the reports below carry the menu's
        // tag with the chosen index as value.
        for (int i = 0; i < 10; ++i)
            menu->addEntry("Page " + std::to_string(i + 1), 0x100080A1 + i);
        // Covers the whole frame, so any click not taken by the pop-up lands on it.
        below = new CKickButton(CRect(0, 0, 480, 288), &belowListener, 1, nullptr);
        frame->addView(below);
    }
    void TearDown() override {
        // The driver was made with the frame pointer, so it is released first.
        driver.reset();
        // Null after the test that closes the frame itself.
        if (frame)
            frame->forget();
        // No container holds the menu, so the fixture must release its own reference.
        menu->forget();
    }
    // Valid only while a pop-up is open, since it reads the frame's modal view.
    CRect popupRect() const { return frame->getModalView()->getViewSize(); }
    CPoint entryCentre(int index) const {
        const CRect r = popupRect();
        // Rows share the pop-up's height less a one-pixel border at top and bottom: a 202-pixel
        // pop-up gives 20-pixel rows, and entry 6's centre lies 1 + 20 × 6.5 = 131 below its top.
        const double itemHeight = (r.getHeight() - 2) / menu->getNbEntries();
        return {r.left + r.getWidth() / 2, r.top + 1 + itemHeight * (index + 0.5)};
    }

    RecordingListener listener;
    RecordingListener belowListener;
    CFrame* frame = nullptr;
    std::unique_ptr<OffscreenDriver> driver;
    COptionMenu* menu = nullptr;
    CKickButton* below = nullptr;
};

TEST_F(OptionMenuTest, ValueIsTheIndexAndNormalisedValuesPickTheNearestIndex) {
    struct Case {
        float normalized;
        int32_t index;
    };
    // The index is the normalised value times 9, rounded to nearest and clamped to 0..9: 0.70
    // gives 6.3 and 0.72 gives 6.48, both 6; 0.73 gives 6.57, so 7; −3 and 7 clamp to 0 and 9.
    for (const Case c : {Case{0.0f, 0}, Case{1.0f, 9}, Case{6.0f / 9.0f, 6}, Case{0.70f, 6},
                         Case{0.72f, 6}, Case{0.73f, 7}, Case{-3.0f, 0}, Case{7.0f, 9}}) {
        menu->setValueNormalized(c.normalized);
        EXPECT_EQ(menu->getCurrentIndex(), c.index) << c.normalized;
        // Reading back gives the snapped index over 9, not the value that was set.
        EXPECT_FLOAT_EQ(menu->getValueNormalized(), c.index / 9.0f);
    }
    // Setting the value from code reaches no listener.
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(OptionMenuTest, ChoiceSetsAndReportsTheIndexEvenWhenUnchanged) {
    ASSERT_TRUE(menu->popup(frame, CPoint(320, 16)));
    EXPECT_EQ(popupRect().getTopLeft(), CPoint(320, 16));
    driver->click(entryCentre(6).x, entryCentre(6).y);
    EXPECT_EQ(listener.reports, (Reports{{0x100080A0, 6.0f}}));
    EXPECT_FLOAT_EQ(menu->getValueNormalized(), 6.0f / 9.0f);
    // A choice closes the pop-up.
    EXPECT_EQ(frame->getModalView(), nullptr);

    ASSERT_TRUE(menu->popup(frame, CPoint(320, 16)));
    // The same entry again: the value does not change, yet the choice is still reported.
    driver->click(entryCentre(6).x, entryCentre(6).y);
    EXPECT_EQ(listener.reports.size(), 2u) << "the same choice again still reports";
    EXPECT_TRUE(belowListener.reports.empty());
}

TEST_F(OptionMenuTest, ClickOutsideClosesWithoutReportAndReachesNothingBelow) {
    ASSERT_TRUE(menu->popup(frame, CPoint(0, 16)));
    driver->click(470, 280);
    // This click closes the pop-up without choosing anything.
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_TRUE(belowListener.reports.empty()) << "the closing click is swallowed";
    driver->click(470, 280);
    // One click on the kick button makes two reports, so two means this click reached it and the
    // closing click did not.
    EXPECT_EQ(belowListener.reports.size(), 2u) << "the next click works again";
}

TEST_F(OptionMenuTest, DisabledEntriesCannotBeChosen) {
    // Only entry 0 stays enabled.
    for (int i = 1; i < 10; ++i)
        menu->getEntry(i)->setEnabled(false);
    ASSERT_TRUE(menu->popup(frame, CPoint(320, 16)));
    driver->click(entryCentre(4).x, entryCentre(4).y);
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_NE(frame->getModalView(), nullptr) << "a click on a disabled entry keeps the menu open";
    // The keyboard skips them too: Down from nothing lands on the only enabled entry.
    driver->keyDown(VirtualKey::Down);
    // A second Down finds no enabled entry after 0, so Return still chooses 0.
    driver->keyDown(VirtualKey::Down);
    driver->keyDown(VirtualKey::Return);
    EXPECT_EQ(listener.reports, (Reports{{0x100080A0, 0.0f}}));
}

TEST_F(OptionMenuTest, KeyboardChoosesAndEscapeClosesSilently) {
    ASSERT_TRUE(menu->popup(frame, CPoint(0, 16)));
    driver->keyDown(VirtualKey::Down);
    driver->keyDown(VirtualKey::Down);
    driver->keyDown(VirtualKey::Down);
    driver->keyDown(VirtualKey::Up);
    // From nothing, three Downs reach entries 0, 1 and 2, Up goes back to 1, and Enter chooses it.
    driver->keyDown(VirtualKey::Enter);
    EXPECT_EQ(listener.reports, (Reports{{0x100080A0, 1.0f}}));
    ASSERT_TRUE(menu->popup(frame, CPoint(0, 16)));
    driver->keyDown(VirtualKey::Down);
    // Escape closes with no report, so the count stays at the first choice's one.
    driver->keyDown(VirtualKey::Escape);
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_EQ(listener.reports.size(), 1u);
}

TEST_F(OptionMenuTest, PopupStaysInsideTheFrame) {
    // Asked for the bottom-right corner, the pop-up is moved until all of it is inside the frame.
    ASSERT_TRUE(menu->popup(frame, CPoint(470, 280)));
    const CRect r = popupRect();
    EXPECT_LE(r.right, 480);
    EXPECT_LE(r.bottom, 288);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    // While one pop-up is open, another is refused.
    EXPECT_FALSE(menu->popup(frame, CPoint(0, 0))) << "one pop-up at a time";
}

TEST_F(OptionMenuTest, MenuAcceptsValueAndEnablingFromInsideItsOwnReport) {
    // Runs inside the menu's own report, while the first pop-up is still handling its click.
    listener.onReport = [&](CControl*) {
        menu->setValueNormalized(0.0f);
        menu->getEntry(3)->setEnabled(false);
        EXPECT_TRUE(menu->popup(frame, CPoint(0, 16))) << "it may even pop up again";
    };
    ASSERT_TRUE(menu->popup(frame, CPoint(320, 16)));
    driver->click(entryCentre(5).x, entryCentre(5).y);
    // The report carries index 5, set before the callback changed the value.
    EXPECT_EQ(listener.reports, (Reports{{0x100080A0, 5.0f}}));
    EXPECT_EQ(menu->getCurrentIndex(), 0);
    EXPECT_FALSE(menu->getEntry(3)->isEnabled());
    // The pop-up opened inside the report is still open once the click is done.
    EXPECT_TRUE(menu->isPoppedUp());
}

TEST_F(OptionMenuTest, ClosingTheFrameDismissesThePopupSilently) {
    // Counted with the frame and menu already made, before the pop-up exists.
    const int64_t before = CBaseObject::liveObjects();
    ASSERT_TRUE(menu->popup(frame, CPoint(0, 16)));
    driver.reset();
    frame->close();
    // So TearDown does not release the closed frame again.
    frame = nullptr;
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_FALSE(menu->isPoppedUp());
    // The one reference left is the fixture's, released in TearDown.
    EXPECT_EQ(menu->getNbReference(), 1) << "the pop-up let go of the menu";
    // Strictly fewer objects than before the pop-up opened: closing freed more than the pop-up
    // alone.
    EXPECT_LT(CBaseObject::liveObjects(), before);
}

TEST_F(OptionMenuTest, CheckStyleMarksTheCurrentEntry) {
    // The check mark is drawn in the left column of the current entry's row only.
    driver->renderAll();
    menu->setCurrent(2);
    ASSERT_TRUE(menu->popup(frame, CPoint(0, 0)));
    driver->render();
    // Counts pixels with red under 100 in a 16 by 12 box, from 2 to 18 pixels in from the pop-up's
    // left edge and from 6 above to 6 below the row's centre.
    auto darkInCheckColumn = [&](int index) {
        const CPoint c = entryCentre(index);
        int dark = 0;
        for (int y = int(c.y) - 6; y < int(c.y) + 6; ++y)
            for (int x = int(popupRect().left) + 2; x < int(popupRect().left) + 18; ++x)
                dark += driver->pixel(x, y).red < 100;
        return dark;
    };
    // Only the current entry's row has dark pixels in that column; its neighbours have none.
    EXPECT_GT(darkInCheckColumn(2), 5);
    EXPECT_EQ(darkInCheckColumn(1), 0);
    EXPECT_EQ(darkInCheckColumn(3), 0);
}

} // namespace
} // namespace lumigui
