/*
 * Keeps a control's value inside its bounds, converts it to and from the 0..1 range, and reports
 * user changes to the listener. Redrawing follows the value: isDirty stays true while the value
 * differs from lastDrawnValue, and setDirty(false) records the value just drawn.
 */
#include "Control.h"

#include <cmath>

namespace lumigui {

CControl::CControl(const CRect& rect, IControlListener* l, int32_t t, CBitmap* background)
    : CView(rect), listener(l), tag(t) {
    if (background)
        setBackground(background);
}

void CControl::setValue(float v) {
    if (std::isnan(v))
        return;
    // Bounds are ordered first, so reversed ones still work: with min 10 and max 0, a value of 12
    // becomes 10.
    value = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

void CControl::setValueNormalized(float normalized) {
    if (std::isnan(normalized))
        return;
    normalized = std::clamp(normalized, 0.0f, 1.0f);
    setValue(minValue + normalized * (maxValue - minValue));
}

float CControl::getValueNormalized() const {
    const float range = maxValue - minValue;
    // Equal bounds would divide by zero, so such a control reads as 0.
    if (range == 0.0f)
        return 0.0f;
    return (value - minValue) / range;
}

void CControl::valueChanged() {
    // The listener may remove this control from its tree while it handles the report.
    SharedPointer<CControl> keep(this);
    if (listener)
        listener->valueChanged(this);
}

bool CControl::isDirty() const {
    return value != lastDrawnValue || CView::isDirty();
}

void CControl::setDirty(bool state) {
    if (!state)
        lastDrawnValue = value;
    CView::setDirty(state);
}

} // namespace lumigui
