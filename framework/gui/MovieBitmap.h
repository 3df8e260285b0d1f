#pragma once
// Shows one of N images stacked vertically in its bitmap, chosen by its value.

#include "Control.h"

namespace lumigui {

class CMovieBitmap : public CControl {
  public:
    CMovieBitmap(const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
                 double heightOfOneImage, CBitmap* background, const CPoint& offset = {});

    // round(normalized value x (N - 1)), so value k / (N - 1) shows image k exactly.
    int32_t currentImage() const;
    int32_t getNumSubPixmaps() const { return subPixmaps; }
    void draw(CDrawContext* context) override;
    // Ignores the mouse, so that views below it get the click.
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override {
        return kMouseEventNotHandled;
    }

  private:
    int32_t subPixmaps;
    double imageHeight;
    CPoint offset;
};

} // namespace lumigui
