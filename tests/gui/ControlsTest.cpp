// Controls: what they report, when, and that they survive their own reports.

#include "Frame.h"
#include "GuiTestSupport.h"
#include "KickButton.h"
#include "MovieBitmap.h"
#include "OffscreenDriver.h"
#include "OptionMenu.h"
#include "TextEdit.h"

#include <gtest/gtest.h>

namespace lumigui {
namespace {

using test::RecordingListener;
using test::Report;
using Reports = std::vector<Report>;

// Fixture: a 200 x 100 frame driven offscreen, holding one kick button with tag 7 that reports to
// the recording listener. Each test starts from this.
class Controls : public ::testing::Test {
  protected:
    void SetUp() override {
        frame = new CFrame(CRect(0, 0, 200, 100));
        driver = std::make_unique<OffscreenDriver>(frame);
        // The button spans x 10 to 50 and y 10 to 30, so (20, 20) lands on it and (150, 80) lies
        // outside it.
        button = new CKickButton(CRect(10, 10, 50, 30), &listener, 7, nullptr);
        frame->addView(button);
    }
    void TearDown() override {
        driver.reset();
        frame->forget();
    }
    RecordingListener listener;
    CFrame* frame = nullptr;
    std::unique_ptr<OffscreenDriver> driver;
    CKickButton* button = nullptr;
};

// Table-driven: each case replays a gesture and compares the whole list of reports. A report is a
// tag and a value, so {7, 1.0f} followed by {7, 0.0f} is a press taken at release and then the
// return to rest.
TEST_F(Controls, KickButtonReportSequences) {
    struct Step {
        enum Kind { Down, Move, Up, Cancel } kind;
        double x, y;
        int32_t buttons;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Reports expected;
    };
    // A release off the button reports only {7, 0.0f}, and so does a cancel. A drag back onto the
    // button counts again. The right button alone reports nothing, while the left one still fires
    // with the right held.
    const std::vector<Case> cases = {
        {"released over",
         {{Step::Down, 20, 20, kLButton}, {Step::Up, 21, 21, kLButton}},
         {{7, 1.0f}, {7, 0.0f}}},
        {"dragged off and released outside",
         {{Step::Down, 20, 20, kLButton},
          {Step::Move, 150, 80, kLButton},
          {Step::Up, 150, 80, kLButton}},
         {{7, 0.0f}}},
        {"released outside without moves (tested again at release)",
         {{Step::Down, 20, 20, kLButton}, {Step::Up, 150, 80, kLButton}},
         {{7, 0.0f}}},
        {"dragged off and back",
         {{Step::Down, 20, 20, kLButton},
          {Step::Move, 150, 80, kLButton},
          {Step::Move, 30, 20, kLButton},
          {Step::Up, 30, 20, kLButton}},
         {{7, 1.0f}, {7, 0.0f}}},
        {"cancelled", {{Step::Down, 20, 20, kLButton}, {Step::Cancel, 0, 0, 0}}, {{7, 0.0f}}},
        {"right button only", {{Step::Down, 20, 20, kRButton}, {Step::Up, 20, 20, kRButton}}, {}},
        {"left with right held",
         {{Step::Down, 20, 20, kLButton | kRButton}, {Step::Up, 20, 20, kLButton}},
         {{7, 1.0f}, {7, 0.0f}}},
    };
    for (const Case& c : cases) {
        // Reports pile up across the loop, so each case clears them first.
        listener.reports.clear();
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case Step::Down:
                driver->mouseDown(s.x, s.y, s.buttons);
                EXPECT_TRUE(listener.reports.empty()) << c.name << ": nothing on mouse down";
                break;
            case Step::Move:
                driver->mouseMoved(s.x, s.y, s.buttons);
                break;
            case Step::Up:
                driver->mouseUp(s.x, s.y, s.buttons);
                break;
            case Step::Cancel:
                // A cancel enters through the frame's platform hook with no position and must end
                // the gesture like a release outside.
                frame->platformOnMouseCancel();
                break;
            }
        }
        EXPECT_EQ(listener.reports, c.expected) << c.name;
        // Every case must leave the button at 0, so the next case starts from rest.
        EXPECT_EQ(button->getValue(), 0.0f) << c.name;
    }
}

// Values changed by program calls must produce no report at all. This covers normalized setters,
// text changes, hiding a view and an idle pass afterwards.
TEST_F(Controls, ValuesSetByCodeAreNeverReported) {
    auto* movie = new CMovieBitmap(CRect(0, 0, 25, 35), &listener, 1, 96, 35, nullptr);
    auto* menu = new COptionMenu(CRect(0, 50, 10, 60), &listener, 2);
    menu->addEntry("a");
    menu->addEntry("b");
    auto* edit = new CTextEdit(CRect(0, 70, 100, 86), &listener, 3, "x");
    frame->addView(movie);
    frame->addView(menu);
    frame->addView(edit);
    movie->setValue(0.5f);
    movie->setValueNormalized(1.0f);
    menu->setValue(1);
    menu->setValueNormalized(0.0f);
    edit->setText("new");
    edit->setValue(1);
    button->setValue(1);
    button->setVisible(false);
    frame->idle();
    EXPECT_TRUE(listener.reports.empty());
}

// The listener removes the button from the frame while it is reporting 1.0. The button must still
// send its 0.0 report, and exactly one object must be freed once the click ends.
TEST_F(Controls, KickButtonRemovedInsideItsOwnReportStaysAliveForTheZeroReport) {
    bool removed = false;
    listener.onReport = [&](CControl* control) {
        if (control->getValue() == 1.0f && !removed) {
            removed = frame->removeView(control, true); // releases the tree's reference
        }
    };
    // With the count taken before the click, before - 1 shows the button was freed after the click
    // and not leaked.
    const int64_t before = CBaseObject::liveObjects();
    driver->click(20, 20);
    EXPECT_TRUE(removed);
    EXPECT_EQ(listener.reports, (Reports{{7, 1.0f}, {7, 0.0f}}));
    EXPECT_EQ(CBaseObject::liveObjects(), before - 1) << "released once the click is over";
}

TEST_F(Controls, ContainerRemovedInsideAChildsReportKeepsRoutingSafely) {
    // The page starts at x 60, so the click at (70, 10) reaches the inner button at (10, 10) in
    // the page's coordinates.
    auto* page = new CViewContainer(CRect(60, 0, 200, 100));
    auto* inner = new CKickButton(CRect(0, 0, 50, 50), &listener, 8, nullptr);
    page->addView(inner);
    frame->addView(page);
    listener.onReport = [&](CControl* control) {
        if (control->getTag() == 8 && control->getValue() == 1.0f)
            frame->removeView(page, true);
    };
    driver->click(70, 10);
    EXPECT_EQ(listener.reports, (Reports{{8, 1.0f}, {8, 0.0f}}));
    EXPECT_EQ(frame->getNbViews(), 1);
}

} // namespace
} // namespace lumigui
