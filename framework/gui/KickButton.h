#pragma once
// A button that reports each click: 1.0 when released over it, then 0.0 in every case.

#include "Control.h"

namespace lumigui {

class CKickButton : public CControl {
  public:
    // `background` holds the released image on top and the pressed one below it, each as
    // high as the button; `offset` is where the released image starts in the bitmap.
    CKickButton(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                const CPoint& offset = {});

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseCancel() override;

  private:
    CPoint offset;
    bool tracking = false;
};

} // namespace lumigui
