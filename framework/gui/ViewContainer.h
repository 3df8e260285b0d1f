#pragma once
// A view holding ordered children: later children lie on top, hit first by the mouse.

#include "View.h"

#include <vector>

namespace lumigui {

class CViewContainer : public CView {
  public:
    explicit CViewContainer(const CRect& size);
    ~CViewContainer() override;

    // Takes over the caller's reference to `view`. Refuses a view that already has a parent.
    bool addView(CView* view);
    // Detaches `view`; with `withForget` false the container's reference goes back to the
    // caller, so the view (its children and their state) can be added again later.
    bool removeView(CView* view, bool withForget = true);
    void removeAll(bool withForget = true);
    bool isChild(const CView* view) const;
    int32_t getNbViews() const { return static_cast<int32_t>(children.size()); }
    CView* getView(int32_t index) const;

    CViewContainer* asViewContainer() override { return this; }

    void setBackgroundColor(const CColor& color);
    const CColor& getBackgroundColor() const { return backgroundColor; }

    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& localRect);

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseCancel() override;

    // A child's area (in this container's coordinates) is to be redrawn.
    virtual void invalidChildRect(const CRect& childRect);
    // Marks every dirty visible view below this one for redraw.
    void invalidateDirtyViews();
    // Forgets the child that receives the current click's move and up events.
    void clearMouseCapture();

  protected:
    std::vector<CView*> children;
    CView* mouseDownView = nullptr;

  private:
    CColor backgroundColor = kBlackCColor;
};

} // namespace lumigui
