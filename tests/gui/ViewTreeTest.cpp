// The view tree: ownership, mouse routing, coordinates, focus and capture.

#include "Frame.h"
#include "GuiTestSupport.h"
#include "KickButton.h"
#include "MovieBitmap.h"
#include "OffscreenDriver.h"
#include "TextEdit.h"

#include <gtest/gtest.h>

namespace lumigui {
namespace {

using test::RecordingListener;
using test::Report;

// A view that answers mouse-downs with a fixed result and records what it got.
class ProbeView : public CView {
  public:
    // answer is returned from every mouse-down. gone, when given, is set on destruction, so a test
    // can see the view was freed without touching it.
    ProbeView(const CRect& r, CMouseEventResult answer = kMouseEventHandled, bool* gone = nullptr)
        : CView(r), answer(answer), gone(gone) {}
    ~ProbeView() override {
        if (gone)
            *gone = true;
    }
    // where arrives in the parent's coordinates, as the routing test checks. Moves and ups are
    // always reported as handled.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState&) override {
        downs.push_back(where);
        return answer;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState&) override {
        moves.push_back(where);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState&) override {
        ups.push_back(where);
        return kMouseEventHandled;
    }
    CMouseEventResult answer;
    bool* gone;
    std::vector<CPoint> downs, moves, ups;
};

TEST(ViewOwnership, AddTakesTheReferenceAndRemoveWithoutReleaseHandsItBack) {
    bool gone = false;
    auto* container = new CViewContainer(CRect(0, 0, 100, 100));
    auto* inner = new CViewContainer(CRect(10, 10, 50, 50));
    auto* leaf = new ProbeView(CRect(0, 0, 5, 5), kMouseEventHandled, &gone);
    inner->addView(leaf);
    ASSERT_TRUE(container->addView(inner));
    // The count is 1 after addView, so the container took over the creation reference instead of
    // adding one.
    EXPECT_EQ(inner->getNbReference(), 1);

    ASSERT_TRUE(container->removeView(inner, false));
    // Removing without release hands that single reference back to the test, which adds the view
    // again below.
    EXPECT_EQ(inner->getNbReference(), 1);
    EXPECT_EQ(inner->getParentView(), nullptr);
    EXPECT_EQ(inner->getNbViews(), 1) << "children and their state stay with the removed view";
    ASSERT_TRUE(container->addView(inner));
    EXPECT_EQ(inner->getView(0), leaf);

    container->forget();
    // Releasing the container destroys inner, and inner destroys leaf, which sets gone.
    EXPECT_TRUE(gone) << "destroying the container releases its children";
}

TEST(ViewOwnership, RemoveWithReleaseDestroysAndDoubleAddIsRefused) {
    bool gone = false;
    auto* a = new CViewContainer(CRect(0, 0, 100, 100));
    auto* b = new CViewContainer(CRect(0, 0, 100, 100));
    auto* view = new ProbeView(CRect(0, 0, 5, 5), kMouseEventHandled, &gone);
    ASSERT_TRUE(a->addView(view));
    // view already belongs to a.
    EXPECT_FALSE(b->addView(view)) << "a view has one parent";
    EXPECT_FALSE(a->addView(a)) << "a container cannot hold itself";
    EXPECT_TRUE(a->removeView(view, true));
    // Removal with release destroys the view, and the destructor sets the flag.
    EXPECT_TRUE(gone);
    EXPECT_FALSE(a->removeView(view)) << "removing a view that is not a child does nothing";
    // b's refused addView left it empty, so both containers are released plainly.
    a->forget();
    b->forget();
}

TEST(ViewOwnership, OpeningAndClosingAFrameManyTimesLeavesNoObjectBehind) {
    // After 100 rounds the count must match, so each round's frame, 40 controls, shared bitmap and
    // text field must all be freed.
    const int64_t before = CBaseObject::liveObjects();
    RecordingListener listener;
    for (int i = 0; i < 100; ++i) {
        auto* frame = new CFrame(CRect(0, 0, 480, 288));
        OffscreenDriver driver(frame);
        auto* box = new CViewContainer(CRect(16, 32, 464, 272));
        auto* bitmap = new CBitmap("missing.png");
        for (int k = 0; k < 20; ++k) {
            box->addView(new CKickButton(CRect(k, 0, k + 10, 10), &listener, k, bitmap));
            box->addView(new CMovieBitmap(CRect(k, 20, k + 10, 30), &listener, k, 96, 35, bitmap));
        }
        bitmap->forget();
        auto* edit = new CTextEdit(CRect(0, 100, 100, 116), &listener, 7, "text");
        box->addView(edit);
        frame->addView(box);
        driver.renderAll();
        driver.click(1, 101); // starts an entry, left open at close
        // The driver lives until the end of the iteration, after close, so it is detached from the
        // frame first.
        driver.detach();
        frame->close();
    }
    EXPECT_EQ(CBaseObject::liveObjects(), before);
    EXPECT_TRUE(listener.reports.empty()) << "nothing is reported while a frame is torn down";
}

TEST(MouseRouting, TopMostHandlingChildGetsTheClickAndPassiveViewsLetItThrough) {
    RecordingListener listener;
    auto* frame = new CFrame(CRect(0, 0, 200, 100));
    OffscreenDriver driver(frame);
    auto* bottom = new ProbeView(CRect(0, 0, 200, 100));
    auto* button = new CKickButton(CRect(10, 10, 50, 30), &listener, 1, nullptr);
    auto* movie = new CMovieBitmap(CRect(0, 0, 200, 100), &listener, 2, 96, 35, nullptr);
    auto* overlay = new CView(CRect(0, 0, 200, 100)); // full-size passive overlay on top
    // Views added later lie on top. Both the movie bitmap and the overlay cover the whole frame
    // above the button.
    frame->addView(bottom);
    frame->addView(button);
    frame->addView(movie);
    frame->addView(overlay);

    driver.click(20, 20);
    // A left click on the button reports press 1 then release 0 under tag 1. Because the button
    // handled it, bottom got no mouse-down.
    EXPECT_EQ(listener.reports, (std::vector<Report>{{1, 1.0f}, {1, 0.0f}}));
    EXPECT_TRUE(bottom->downs.empty());

    // A kick button lets a right click through to the view below it.
    listener.reports.clear();
    driver.click(20, 20, kRButton);
    EXPECT_TRUE(listener.reports.empty());
    // The right click passes through the overlay, the movie bitmap and the button down to bottom.
    ASSERT_EQ(bottom->downs.size(), 1u);

    // Hidden and mouse-disabled children are skipped.
    button->setVisible(false);
    // With the button hidden, the left click also falls through to bottom, since the movie bitmap
    // does not take it.
    driver.click(20, 20);
    EXPECT_EQ(bottom->downs.size(), 2u);
    EXPECT_TRUE(listener.reports.empty());
    frame->forget();
}

TEST(MouseRouting, PointsAreTranslatedIntoEachContainerAndMovesFollowThePressingView) {
    auto* frame = new CFrame(CRect(0, 0, 480, 288));
    OffscreenDriver driver(frame);
    auto* outer = new CViewContainer(CRect(16, 32, 464, 272));
    auto* inner = new CViewContainer(CRect(100, 50, 200, 150));
    auto* probe = new ProbeView(CRect(10, 20, 30, 40));
    inner->addView(probe);
    outer->addView(inner);
    frame->addView(outer);

    // outer starts at (16, 32) and inner at (100, 50) inside it. Frame point (131, 107) is
    // therefore (15, 25) in inner's coordinates, inside the probe's 10..30 by 20..40.
    driver.mouseDown(16 + 100 + 15, 32 + 50 + 25);
    ASSERT_EQ(probe->downs.size(), 1u);
    EXPECT_EQ(probe->downs[0], CPoint(15, 25))
        << "the point is in the probe's parent's coordinates";
    EXPECT_EQ(probe->localToFrame(CPoint(15, 25)), CPoint(131, 107));

    // The pressing view keeps getting moves and the release outside its rectangle.
    driver.mouseMoved(400, 5, kLButton);
    driver.mouseUp(0, 0);
    ASSERT_EQ(probe->moves.size(), 1u);
    // Moves use the same parent coordinates: 400 - 116 = 284 and 5 - 82 = -77.
    EXPECT_EQ(probe->moves[0], CPoint(400 - 116, 5 - 82));
    ASSERT_EQ(probe->ups.size(), 1u);
    // The release at frame (0, 0) becomes (-116, -82) in inner's coordinates.
    EXPECT_EQ(probe->ups[0], CPoint(-116, -82));

    // Outside its container a child is not hit, even when its own rectangle would be.
    auto* clipped = new ProbeView(CRect(90, 0, 200, 10));
    inner->addView(clipped);
    driver.mouseDown(116 + 150, 82 + 5);
    EXPECT_TRUE(clipped->downs.empty());
    frame->forget();
}

TEST(MouseRouting, DontNeedMovedOrUpEventsEndsTheClickAtOnce) {
    auto* frame = new CFrame(CRect(0, 0, 100, 100));
    OffscreenDriver driver(frame);
    auto* probe =
        new ProbeView(CRect(0, 0, 100, 100), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    frame->addView(probe);
    // The driver passes the view's result back. Later moves and the release are then not
    // delivered.
    EXPECT_EQ(driver.mouseDown(5, 5, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    driver.mouseMoved(6, 6, kRButton);
    driver.mouseUp(6, 6, kRButton);
    EXPECT_TRUE(probe->moves.empty());
    EXPECT_TRUE(probe->ups.empty());
    frame->forget();
}

TEST(ViewRemoval, RemovingAViewDropsItsCaptureAndFocus) {
    RecordingListener listener;
    auto* frame = new CFrame(CRect(0, 0, 200, 100));
    OffscreenDriver driver(frame);
    auto* box = new CViewContainer(CRect(0, 0, 200, 100));
    auto* probe = new ProbeView(CRect(0, 0, 100, 50));
    auto* edit = new CTextEdit(CRect(0, 60, 100, 76), &listener, 9, "abc");
    box->addView(probe);
    box->addView(edit);
    frame->addView(box);

    driver.mouseDown(5, 5);
    // The extra reference keeps the probe alive across removeView, so its recorded vectors can
    // still be read.
    probe->remember();
    box->removeView(probe);
    driver.mouseMoved(6, 6, kLButton);
    driver.mouseUp(6, 6);
    EXPECT_TRUE(probe->moves.empty());
    EXPECT_TRUE(probe->ups.empty());
    probe->forget();

    // (5, 65) falls in the field's 0..100 by 60..76, which starts an entry and gives the field
    // focus.
    driver.click(5, 65);
    ASSERT_EQ(frame->getFocusView(), edit);
    box->removeView(edit, false);
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_FALSE(edit->isEditing());
    // The reference handed back by the removal without release is dropped here.
    edit->forget();
    frame->forget();
}

} // namespace
} // namespace lumigui
