#pragma once
// The LCD's backlight: one opaque fill in the LCD colour under everything else.

#include "MainVSTGUIEditor.h"
#include "View.h"

namespace lumipane {

class MainVSTGUIEditor::SWBG : public lumigui::CView {
  public:
    SWBG(const lumigui::CRect& size, const lumigui::CColor& color);

    void draw(lumigui::CDrawContext* context) override;
    // Changes the fill; the caller redraws (the whole editor does, through the overlay).
    void setColor(const lumigui::CColor& c) { color = c; }
    const lumigui::CColor& getColor() const { return color; }

    lumigui::CColor color;
    lumigui::CRect area;
};

} // namespace lumipane
