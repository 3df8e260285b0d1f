#pragma once
// The base of every view: a rectangle in its parent's coordinates that draws itself
// and may take mouse and keyboard input.

#include "BaseObject.h"
#include "Bitmap.h"
#include "DrawContext.h"
#include "GuiTypes.h"

namespace lumigui {

class CFrame;
class CViewContainer;

class CView : public CBaseObject {
  public:
    explicit CView(const CRect& size);
    ~CView() override;

    // Geometry, in the parent's coordinates.
    const CRect& getViewSize() const { return size; }
    virtual void setViewSize(const CRect& rect, bool invalidate = true);
    double getWidth() const { return size.getWidth(); }
    double getHeight() const { return size.getHeight(); }

    // The tree. A view belongs to at most one container.
    CViewContainer* getParentView() const { return parent; }
    CFrame* getFrame() const;
    bool isAttached() const { return getFrame() != nullptr; }
    bool isDescendantOf(const CView* ancestor) const;
    // The frame, when this view is the root of a tree.
    virtual CFrame* asFrame() const { return nullptr; }
    // The container, when this view holds children (cheaper than a cast on every redraw).
    virtual CViewContainer* asViewContainer() { return nullptr; }
    virtual void attached(CViewContainer* newParent) { parent = newParent; }
    virtual void removed(CViewContainer* /*oldParent*/) { parent = nullptr; }
    // Converts a point from this view's coordinate system (its parent's) to the frame's.
    CPoint localToFrame(const CPoint& p) const;

    // Look. Bitmaps are never scaled: the background is drawn from the top-left corner
    // and cut off at the view's edges.
    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background.get(); }
    virtual void setVisible(bool state);
    bool isVisible() const { return visible; }
    virtual void setAlphaValue(float alpha);
    float getAlphaValue() const { return alpha; }
    virtual void setTransparency(bool state);
    bool getTransparency() const { return transparent; }
    void setMouseEnabled(bool state) { mouseEnabled = state; }
    bool getMouseEnabled() const { return mouseEnabled; }

    // Drawing. `drawRect` gets the area to repaint in the parent's coordinates, with the
    // context already clipped to this view and carrying its alpha.
    virtual void draw(CDrawContext* context);
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);
    virtual bool isDirty() const { return dirty; }
    virtual void setDirty(bool state = true) { dirty = state; }
    // Records this view's area for the next redraw.
    virtual void invalid() { invalidRect(size); }
    // Records `rect` (in the parent's coordinates) for the next redraw.
    virtual void invalidRect(const CRect& rect);

    // Mouse input; `where` is in the parent's coordinates.
    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseCancel() { return kMouseEventNotHandled; }
    virtual bool hitTest(const CPoint& where) const { return size.pointInside(where); }

    // Keyboard input reaches the frame's focus view.
    virtual bool onKeyDown(const CKeyEvent& /*key*/) { return false; }
    virtual bool onKeyUp(const CKeyEvent& /*key*/) { return false; }
    virtual void takeFocus() {}
    virtual void looseFocus() {}
    // Whether a click at `where` (frame coordinates) keeps this focus view's entry going.
    virtual bool keepsFocusOnClick(const CPoint& /*where*/) const { return false; }

  protected:
    CRect size;

  private:
    CViewContainer* parent = nullptr;
    SharedPointer<CBitmap> background;
    float alpha = 1.0f;
    bool visible = true;
    bool transparent = false;
    bool mouseEnabled = true;
    bool dirty = false;
};

} // namespace lumigui
