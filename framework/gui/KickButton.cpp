/*
 * Implements a momentary button. A left press shows the pressed image, and dragging off and back
 * switches between the released and pressed images. Releasing reports the maximum when the pointer
 * is over the button, then the minimum in every case. tracking links each press to its moves, up
 * and cancel, so those events arriving without a press change nothing.
 */
#include "KickButton.h"

namespace lumigui {

CKickButton::CKickButton(const CRect& rect, IControlListener* listener, int32_t tag,
                         CBitmap* background, const CPoint& off)
    : CControl(rect, listener, tag, background), offset(off) {}

void CKickButton::draw(CDrawContext* context) {
    if (CBitmap* bitmap = getBackground()) {
        // A value of 0.5 or more picks the second image, one button height lower in the bitmap.
        const double pressedRow = value >= 0.5f ? getHeight() : 0;
        context->drawBitmap(*bitmap, size, CPoint(offset.x, offset.y + pressedRow));
    }
    setDirty(false);
}

CMouseEventResult CKickButton::onMouseDown(CPoint& /*where*/, const CButtonState& buttons) {
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    tracking = true;
    value = getMax();
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    if (!tracking || !buttons.isLeftButton())
        return kMouseEventHandled;
    const float shown = hitTest(where) ? getMax() : getMin();
    if (shown != value) {
        value = shown;
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint& where, const CButtonState& /*buttons*/) {
    if (!tracking)
        return kMouseEventHandled;
    tracking = false;
    // Listeners called from valueChanged may remove the button, so keep holds it alive until the
    // end.
    SharedPointer<CControl> keep(this);
    // The pointer is tested again here: a release without moves may lie elsewhere.
    if (hitTest(where)) {
        value = getMax();
        valueChanged();
    }
    // The minimum is reported on every release, including one off the button, so listeners always
    // see the click end.
    value = getMin();
    valueChanged();
    invalid();
    return kMouseEventHandled;
}

// A cancel reports only the minimum, never the maximum.
CMouseEventResult CKickButton::onMouseCancel() {
    if (!tracking)
        return kMouseEventHandled;
    tracking = false;
    SharedPointer<CControl> keep(this);
    value = getMin();
    valueChanged();
    invalid();
    return kMouseEventHandled;
}

} // namespace lumigui
