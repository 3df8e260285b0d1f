/*
 * A container holds a reference to each child in a vector whose order is the paint order. It
 * passes drawing and mouse input down the tree by shifting rectangles and points by its own
 * top-left. When a child handles a click, that child becomes mouseDownView and receives the move,
 * up and cancel events until one of them ends the capture. Invalidations travel the other way,
 * from child to container: each container cuts them to its own rectangle and shifts them into its
 * parent's coordinates.
 */
#include "ViewContainer.h"

#include "Frame.h"

#include <algorithm>

namespace lumigui {

CViewContainer::CViewContainer(const CRect& rect) : CView(rect) {}

CViewContainer::~CViewContainer() {
    // Each child is told it has been detached before the container's reference to it is dropped.
    for (CView* child : children) {
        child->removed(this);
        child->forget();
    }
}

bool CViewContainer::addView(CView* view) {
    // Refusing an ancestor of this container (isDescendantOf walks up from this) keeps cycles out
    // of the tree, and a view that already has a parent must be removed first.
    if (!view || view == this || view->getParentView() || isDescendantOf(view))
        return false;
    children.push_back(view);
    view->attached(this);
    // The invalidation comes after attached, so the area is recorded through the new parent.
    view->invalid();
    return true;
}

bool CViewContainer::removeView(CView* view, bool withForget) {
    auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end())
        return false;
    // Keeps the view alive while focus and capture are let go.
    SharedPointer<CView> keep(view);
    view->invalid();
    if (CFrame* frame = getFrame())
        frame->onViewRemoved(view);
    // The frame's handler may itself remove the view, so the view is looked up again instead of
    // reusing the old iterator.
    it = std::find(children.begin(), children.end(), view);
    if (it != children.end())
        children.erase(it);
    // Clearing the capture keeps later move and up events from reaching a detached view.
    if (mouseDownView == view)
        mouseDownView = nullptr;
    view->removed(this);
    if (withForget)
        view->forget();
    return true;
}

void CViewContainer::removeAll(bool withForget) {
    // Removing from the back leaves the indices of the earlier children unchanged.
    while (!children.empty())
        removeView(children.back(), withForget);
}

bool CViewContainer::isChild(const CView* view) const {
    return std::find(children.begin(), children.end(), view) != children.end();
}

CView* CViewContainer::getView(int32_t index) const {
    if (index < 0 || index >= getNbViews())
        return nullptr;
    return children[static_cast<size_t>(index)];
}

void CViewContainer::setBackgroundColor(const CColor& color) {
    if (color == backgroundColor)
        return;
    backgroundColor = color;
    invalid();
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& localRect) {
    // drawRect has already translated the context, so the bitmap is drawn at the container's own
    // size from the local origin. The colour fills only the update area, and only when there is no
    // bitmap and the container is not transparent.
    const CRect own(0, 0, getWidth(), getHeight());
    if (CBitmap* bitmap = getBackground())
        context->drawBitmap(*bitmap, own);
    else if (!getTransparency())
        context->fillRect(localRect, backgroundColor);
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
    // The update area is cut to this container and then shifted into local coordinates to match
    // the translated context. For example, an update of (0,0,50,50) with size (10,10,100,100)
    // becomes (10,10,50,50) and then local (0,0,40,40).
    CRect area = updateRect;
    area.bound(size);
    if (area.isEmpty())
        return;
    ContextStateGuard guard(*context);
    context->translate(size.left, size.top);
    CRect local = area;
    local.offset(-size.left, -size.top);
    drawBackgroundRect(context, local);
    for (CView* child : children) {
        // Children that are hidden, that lie outside the area, or that the context says need no
        // drawing are skipped.
        if (!child->isVisible() || !child->getViewSize().rectOverlap(local) ||
            !context->needsDrawing(child->getViewSize()))
            continue;
        CRect childArea = child->getViewSize();
        childArea.bound(local);
        ContextStateGuard childGuard(*context);
        // Views draw inside their own rectangle; only one that sticks out of the area
        // being drawn needs a clip of its own.
        if (!local.contains(child->getViewSize()))
            context->clipRect(childArea);
        // Multiplying rather than setting lets alpha compound down the tree, and the guard
        // restores it for the next sibling.
        context->multiplyAlpha(child->getAlphaValue());
        child->drawRect(context, childArea);
    }
    setDirty(false);
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (!hitTest(where))
        return kMouseEventNotHandled;
    SharedPointer<CView> keepSelf(this);
    CPoint local = where;
    // Children's coordinates are this container's local ones.
    local.offset(-size.left, -size.top);
    // A child may change the children while handling the click, so walk a copy.
    const std::vector<CView*> candidates(children.rbegin(), children.rend());
    for (CView* child : candidates) {
        // isChild is checked again because a handler further up may have removed this child.
        if (!isChild(child) || !child->isVisible() || !child->getMouseEnabled() ||
            !child->hitTest(local))
            continue;
        SharedPointer<CView> keepChild(child);
        CPoint childPoint = local;
        const CMouseEventResult result = child->onMouseDown(childPoint, buttons);
        // A child that declines passes the click on to the next child beneath it.
        if (result == kMouseEventNotHandled || result == kMouseEventNotImplemented)
            continue;
        // Only a plain handled result captures the mouse; any other accepted result is returned
        // without a capture.
        if (result == kMouseEventHandled && isChild(child))
            mouseDownView = child;
        return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons) {
    if (!mouseDownView)
        return kMouseEventNotHandled;
    SharedPointer<CView> keepSelf(this);
    SharedPointer<CView> target(mouseDownView);
    // The capture is cleared before the call, so an up event ends it whatever the child does.
    mouseDownView = nullptr;
    CPoint local = where;
    local.offset(-size.left, -size.top);
    target->onMouseUp(local, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    if (!mouseDownView)
        return kMouseEventNotHandled;
    SharedPointer<CView> keepSelf(this);
    SharedPointer<CView> target(mouseDownView);
    CPoint local = where;
    local.offset(-size.left, -size.top);
    const CMouseEventResult result = target->onMouseMoved(local, buttons);
    // A child may ask for no more moves; the capture is dropped only if the handler has not
    // already replaced it.
    if (result == kMouseMoveEventHandledButDontNeedMoreEvents && mouseDownView == target.get())
        mouseDownView = nullptr;
    return result;
}

CMouseEventResult CViewContainer::onMouseCancel() {
    if (!mouseDownView)
        return kMouseEventNotHandled;
    SharedPointer<CView> keepSelf(this);
    SharedPointer<CView> target(mouseDownView);
    mouseDownView = nullptr;
    target->onMouseCancel();
    return kMouseEventHandled;
}

void CViewContainer::clearMouseCapture() {
    mouseDownView = nullptr;
}

void CViewContainer::invalidChildRect(const CRect& childRect) {
    CRect r = childRect;
    // The rectangle is shifted into the parent's coordinates and cut to this container. For
    // example, a child rectangle of (90,0,120,10) in a container at (10,10,100,100) becomes
    // (100,10,130,20), then the empty (100,10,100,20), so nothing is recorded.
    r.offset(size.left, size.top);
    r.bound(size);
    if (!r.isEmpty())
        invalidRect(r);
}

void CViewContainer::invalidateDirtyViews() {
    if (!isVisible())
        return;
    for (CView* child : children) {
        if (!child->isVisible())
            continue;
        // Containers recurse instead of being invalidated themselves, so only the dirty leaf views
        // record their areas.
        if (CViewContainer* container = child->asViewContainer())
            container->invalidateDirtyViews();
        else if (child->isDirty()) {
            child->invalid();
            child->setDirty(false);
        }
    }
}

} // namespace lumigui
