/*
 * Runs the root of a view tree against a platform layer. invalidRect gathers dirty areas in frame
 * units and tells the platform only when the list stops being empty; paintPendingAreas later
 * paints them all in one pass over the tree. Mouse and key input from the platform goes to the
 * modal view if there is one, and otherwise to the container tree or the focus view. Focus, the
 * modal view and the platform's keyboard request are kept in step through updateKeyboard. Once
 * tearDown sets closing, input, idle work and new invalid areas are ignored.
 */
#include "Frame.h"

#include "EventLoop.h"

#include <cmath>

namespace lumigui {
namespace {

// More separate areas than this are painted as their bounding box: one large
// repaint is cheaper than walking the tree for each of very many small ones.
constexpr size_t kMaxSeparateAreas = 64;

// Widens fractional edges to whole units so that a recorded area covers every unit it partly
// touches: (1.5, 2.2, 10.1, 20.9) becomes (1, 2, 11, 21).
CRect snapOutward(const CRect& r) {
    return {std::floor(r.left), std::floor(r.top), std::ceil(r.right), std::ceil(r.bottom)};
}

} // namespace

CFrame::CFrame(const CRect& rect, VSTGUIEditorInterface* owner)
    : CViewContainer(rect), editor(owner) {}

// The tornDown flag makes this a no-op for a frame that close() already tore down.
CFrame::~CFrame() {
    tearDown();
}

// closing is set first, so callbacks raised while the tree comes down see a closing frame and
// cannot record areas or take focus.
void CFrame::tearDown() {
    if (tornDown)
        return;
    closing = true;
    endModalView();
    // The pointer is cleared before looseFocus runs, so a setFocusView(nullptr) made from inside
    // it finds nothing to change.
    if (CView* focused = focusView) {
        focusView = nullptr;
        focused->looseFocus();
    }
    clearMouseCapture();
    removeAll(true);
    // A platform the frame created is destroyed; one lent through setPlatformFrame is only
    // forgotten.
    ownedPlatform.reset();
    platform = nullptr;
    pendingAreas.clear();
    tornDown = true;
}

// A second open while a platform is attached is refused, and so is any open after closing. The
// whole frame is invalidated so that the first paint covers everything.
bool CFrame::open(void* parent, PlatformType type) {
    if (platform || closing)
        return false;
    ownedPlatform = createPlatformFrame(*this, parent, type, getEventLoop());
    if (!ownedPlatform)
        return false;
    platform = ownedPlatform.get();
    invalid();
    return true;
}

// Destroys any platform the frame created itself and keeps the given one without owning it; null
// leaves the frame with no platform.
void CFrame::setPlatformFrame(IPlatformFrame* platformFrame) {
    ownedPlatform.reset();
    platform = platformFrame;
}

// The frame is torn down before forget drops the caller's reference, so the caller must not use
// the frame after this call.
void CFrame::close() {
    tearDown();
    forget();
}

// The negated range test also refuses NaN, because every comparison with NaN is false. A closing
// frame still stores the new factor, but it neither tells the platform nor invalidates.
bool CFrame::setScaleFactor(double factor) {
    if (!(factor >= kMinScaleFactor && factor <= kMaxScaleFactor))
        return false;
    if (factor == scaleFactor)
        return true;
    scaleFactor = factor;
    if (closing)
        return true;
    if (platform)
        platform->scaleFactorChanged();
    invalid();
    return true;
}

// A 100 x 50 frame at factor 1.5 gives (0, 0, 150, 75).
CRect CFrame::getPixelSize() const {
    return scaledToPixels(CRect(0, 0, getWidth(), getHeight()), scaleFactor);
}

// A loop set on the frame is used first (the off-screen driver sets one), then the editor's host
// loop, then the default loop.
EventLoopPtr CFrame::getEventLoop() const {
    if (eventLoop)
        return eventLoop;
    if (editor)
        if (EventLoopPtr hostLoop = editor->getEventLoop())
            return hostLoop;
    return defaultEventLoop();
}

// A new view is refused while closing or when it belongs to another frame, but clearing the focus
// is always allowed. focusView is switched before looseFocus is called, and keep holds the old
// view alive while it loses focus. takeFocus runs only if no callback has already moved the focus
// elsewhere.
void CFrame::setFocusView(CView* view) {
    if (view == focusView)
        return;
    if (view && (closing || view->getFrame() != this))
        return;
    CView* previous = focusView;
    focusView = view;
    if (previous) {
        SharedPointer<CView> keep(previous);
        previous->looseFocus();
    }
    if (view && focusView == view)
        view->takeFocus();
    updateKeyboard();
}

// Keys are wanted while a focus view or a modal view exists and the frame is not closing. The
// platform is called only when this changes.
void CFrame::updateKeyboard() {
    const bool wanted = !closing && (focusView || modalView);
    if (wanted == keyboardWanted)
        return;
    keyboardWanted = wanted;
    if (platform)
        platform->keyboardWanted(wanted);
}

// Ending any current modal view first keeps at most one. Passing null only ends the current one.
void CFrame::setModalView(CView* view) {
    endModalView();
    if (!view || closing)
        return;
    modalView = SharedPointer<CView>(view);
    view->attached(this);
    view->invalid();
    updateKeyboard();
}

// The reference is moved into a local and the member is reset, so the view stays alive through
// removed() and getModalView already returns null while it runs. The view is invalidated first, so
// what lay under it gets repainted.
void CFrame::endModalView() {
    if (!modalView)
        return;
    SharedPointer<CView> view = std::move(modalView);
    modalView = {};
    modalHasMouse = false;
    view->invalid();
    view->removed(this);
    updateKeyboard();
}

void CFrame::idle() {
    if (closing)
        return;
    // Holds the frame in case invalidation or the platform call drops its last other reference.
    SharedPointer<CView> keepSelf(this);
    invalidateDirtyViews();
    if (platform)
        platform->idleDone();
}

// Areas are snapped outward, clipped to the frame and dropped when empty. A new area that lies
// inside a pending one is ignored, and pending areas inside the new one are removed. With
// (0,0,10,10) pending, (2,2,5,5) is ignored and (0,0,20,20) replaces it.
void CFrame::invalidRect(const CRect& rect) {
    if (closing)
        return;
    CRect area = snapOutward(rect);
    area.bound(CRect(0, 0, getWidth(), getHeight()));
    if (area.isEmpty())
        return;
    const bool wasEmpty = pendingAreas.empty();
    for (const CRect& pending : pendingAreas)
        if (pending.contains(area))
            return;
    std::erase_if(pendingAreas, [&](const CRect& pending) { return area.contains(pending); });
    pendingAreas.push_back(area);
    if (pendingAreas.size() > kMaxSeparateAreas) {
        // The union starts from a real area, not a default CRect, whose zero edges would stretch
        // it to the origin.
        CRect all = pendingAreas.front();
        for (const CRect& pending : pendingAreas)
            all.unite(pending);
        pendingAreas.assign(1, all);
    }
    // Only the first area after the list was emptied is reported, because the platform paints the
    // whole list at once.
    if (wasEmpty && platform)
        platform->areasInvalidated();
}

void CFrame::paintArea(CDrawContext& context, const CRect& area) {
    paintAreas(context, {area});
}

// Each area is clipped to the frame and empty ones are dropped; all becomes their bounding box.
void CFrame::paintAreas(CDrawContext& context, const std::vector<CRect>& areas) {
    const CRect own(0, 0, getWidth(), getHeight());
    std::vector<CRect> bounded;
    CRect all;
    for (CRect area : areas) {
        area.bound(own);
        if (area.isEmpty())
            continue;
        // Seeding the union with the first area keeps the default zero rectangle out of it.
        all = bounded.empty() ? area : all.unite(area);
        bounded.push_back(area);
    }
    if (bounded.empty())
        return;
    // One pass over the tree for all areas: each view is drawn once, limited to the
    // areas, and views outside every area are skipped.
    ContextStateGuard guard(context);
    context.clipToAreas(bounded);
    context.multiplyAlpha(getAlphaValue());
    // The areas start from an opaque ground, so that translucent views never pile up
    // on an earlier picture.
    const CColor ground = getBackgroundColor();
    if (getTransparency() || getBackground() || ground.alpha != 255)
        context.fillRect(all, CColor{ground.red, ground.green, ground.blue, 255});
    // The frame's rectangle is also its own coordinate system.
    CViewContainer::drawRect(&context, CRect(all).offset(size.left, size.top));
    // The modal view is drawn after the tree so that it lies above it. It gets its own saved state
    // and alpha, and is limited to the painted box.
    if (modalView && context.needsDrawing(modalView->getViewSize())) {
        CRect modalArea = modalView->getViewSize();
        modalArea.bound(all);
        ContextStateGuard modalGuard(context);
        context.multiplyAlpha(modalView->getAlphaValue());
        modalView->drawRect(&context, modalArea);
    }
}

std::vector<CRect> CFrame::paintPendingAreas(CDrawContext& context) {
    std::vector<CRect> areas;
    // The list is swapped out before painting, so areas recorded during the paint go into a fresh
    // list for the next round and are not forgotten with the painted ones.
    areas.swap(pendingAreas);
    paintAreas(context, areas);
    return areas;
}

CMouseEventResult CFrame::platformOnMouseDown(CPoint where, const CButtonState& buttons) {
    if (closing)
        return kMouseEventNotHandled;
    SharedPointer<CView> keepSelf(this);
    if (modalView) {
        SharedPointer<CView> modal = modalView;
        const CMouseEventResult result = modal->onMouseDown(where, buttons);
        // The following up goes to the modal view only if the modal handled the press and is still
        // the modal view.
        modalHasMouse = result == kMouseEventHandled && modalView.get() == modal.get();
        // A modal view swallows every click, also those it does not handle.
        return result == kMouseEventNotHandled ? kMouseDownEventHandledButDontNeedMovedOrUpEvents
                                               : result;
    }
    // An entry in progress ends, and is reported, before the click is handled.
    if (focusView && !focusView->keepsFocusOnClick(where))
        setFocusView(nullptr);
    // Losing focus runs view code that may close the frame, so closing is checked again.
    if (closing)
        return kMouseEventNotHandled;
    // The container expects its parent's coordinates, which are shifted by the frame's origin.
    CPoint point = where.offset(size.left, size.top);
    return CViewContainer::onMouseDown(point, buttons);
}

CMouseEventResult CFrame::platformOnMouseUp(CPoint where, const CButtonState& buttons) {
    if (closing)
        return kMouseEventNotHandled;
    SharedPointer<CView> keepSelf(this);
    if (modalView) {
        // An up whose press the modal view did not take is swallowed. The flag is cleared before
        // the call so that a nested event sees no press pending.
        if (!modalHasMouse)
            return kMouseEventHandled;
        modalHasMouse = false;
        SharedPointer<CView> modal = modalView;
        return modal->onMouseUp(where, buttons);
    }
    CPoint point = where.offset(size.left, size.top);
    return CViewContainer::onMouseUp(point, buttons);
}

CMouseEventResult CFrame::platformOnMouseMoved(CPoint where, const CButtonState& buttons) {
    if (closing)
        return kMouseEventNotHandled;
    SharedPointer<CView> keepSelf(this);
    if (modalView) {
        SharedPointer<CView> modal = modalView;
        return modal->onMouseMoved(where, buttons);
    }
    CPoint point = where.offset(size.left, size.top);
    return CViewContainer::onMouseMoved(point, buttons);
}

void CFrame::platformOnMouseCancel() {
    // While a modal view is shown, a cancel is dropped and the modal view hears nothing of it.
    if (closing || modalView)
        return;
    SharedPointer<CView> keepSelf(this);
    CViewContainer::onMouseCancel();
}

bool CFrame::platformOnKeyDown(const CKeyEvent& key) {
    if (closing)
        return false;
    SharedPointer<CView> keepSelf(this);
    // Keys go to the modal view, otherwise to the focus view, otherwise nobody handles them. The
    // receiver is held by a reference while it works.
    if (modalView) {
        SharedPointer<CView> modal = modalView;
        return modal->onKeyDown(key);
    }
    if (focusView) {
        SharedPointer<CView> focused(focusView);
        return focused->onKeyDown(key);
    }
    return false;
}

bool CFrame::platformOnKeyUp(const CKeyEvent& key) {
    if (closing)
        return false;
    SharedPointer<CView> keepSelf(this);
    if (modalView) {
        SharedPointer<CView> modal = modalView;
        return modal->onKeyUp(key);
    }
    if (focusView) {
        SharedPointer<CView> focused(focusView);
        return focused->onKeyUp(key);
    }
    return false;
}

// Clears the focus when the focused view lies in the removed subtree, as isDescendantOf reports
// it, and releases mouse capture held by a removed container, so that neither points into views
// leaving the tree.
void CFrame::onViewRemoved(CView* view) {
    if (focusView && focusView->isDescendantOf(view))
        setFocusView(nullptr);
    if (auto* container = dynamic_cast<CViewContainer*>(view))
        container->clearMouseCapture();
}

} // namespace lumigui
