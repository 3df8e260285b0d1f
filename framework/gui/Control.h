#pragma once
// Controls: views with a tag and a value that report the user's changes to a listener.

#include "View.h"

namespace lumigui {

class CControl;

class IControlListener {
  public:
    virtual ~IControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
};

class CControl : public CView {
  public:
    CControl(const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1,
             CBitmap* background = nullptr);

    // Values set by code are never reported; the control is redrawn at the frame's next
    // idle when the value differs from the one it last drew.
    virtual void setValue(float value);
    float getValue() const { return value; }
    virtual void setValueNormalized(float normalized);
    virtual float getValueNormalized() const;
    virtual void setMin(float v) { minValue = v; }
    virtual void setMax(float v) { maxValue = v; }
    float getMin() const { return minValue; }
    float getMax() const { return maxValue; }

    void setTag(int32_t t) { tag = t; }
    int32_t getTag() const { return tag; }
    void setListener(IControlListener* l) { listener = l; }
    IControlListener* getListener() const { return listener; }

    // Reports the current value to the listener; only user input calls it.
    virtual void valueChanged();

    bool isDirty() const override;
    void setDirty(bool state = true) override;

  protected:
    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float lastDrawnValue = 0.0f;

  private:
    IControlListener* listener;
    int32_t tag;
};

} // namespace lumigui
