/*
 * A view keeps its rectangle, its parent link and its look flags. Each change that alters what is
 * seen becomes an invalidation, which goes up to the container for it to map into its own
 * coordinates. Following the parent links upward gives the frame, tests ancestry and converts
 * points to frame coordinates.
 */
#include "View.h"

#include "Frame.h"
#include "ViewContainer.h"

namespace lumigui {

CView::CView(const CRect& rect) : size(rect) {}

CView::~CView() = default;

void CView::setViewSize(const CRect& rect, bool invalidate) {
    if (rect == size)
        return;
    // Invalidating both before and after the change records the old area and the new one, so a
    // moved or shrunk view leaves no stale pixels behind.
    if (invalidate)
        invalid();
    size = rect;
    if (invalidate)
        invalid();
}

CFrame* CView::getFrame() const {
    const CView* view = this;
    while (view->parent)
        view = view->parent;
    // Only the root can answer with a frame, so a tree that is not under a frame gives null, and
    // that null is what isAttached tests.
    return view->asFrame();
}

bool CView::isDescendantOf(const CView* ancestor) const {
    for (const CView* view = this; view; view = view->parent)
        if (view == ancestor)
            return true;
    return false;
}

CPoint CView::localToFrame(const CPoint& p) const {
    CPoint result = p;
    // Each container's top-left is its offset inside its own parent, so the offsets are summed up
    // to the root: (5,5) in a container at (10,20) whose parent is a frame at (0,0) gives (15,25).
    for (const CViewContainer* c = parent; c; c = c->getParentView()) {
        const CRect& r = c->getViewSize();
        result.offset(r.left, r.top);
    }
    return result;
}

void CView::setBackground(CBitmap* bitmap) {
    background = SharedPointer<CBitmap>(bitmap);
    invalid();
}

void CView::setVisible(bool state) {
    if (state == visible)
        return;
    // Hidden views record nothing, so record the area while it is shown.
    if (visible)
        invalid();
    visible = state;
    if (visible)
        invalid();
}

void CView::setAlphaValue(float value) {
    // The value is clamped before the comparison, so 1.5 is stored as 1 and changes nothing when
    // the view is already opaque.
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == alpha)
        return;
    alpha = value;
    invalid();
}

void CView::setTransparency(bool state) {
    if (state == transparent)
        return;
    transparent = state;
    invalid();
}

void CView::draw(CDrawContext* context) {
    if (background)
        context->drawBitmap(*background, size);
    setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect& /*updateRect*/) {
    draw(context);
}

void CView::invalidRect(const CRect& rect) {
    // A view that is hidden or has no parent records nothing.
    if (parent && visible)
        parent->invalidChildRect(rect);
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&) {
    return kMouseEventNotHandled;
}
CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&) {
    return kMouseEventNotHandled;
}
CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&) {
    return kMouseEventNotHandled;
}

} // namespace lumigui
