#include "SWBG.h"

namespace lumipane {

MainVSTGUIEditor::SWBG::SWBG(const lumigui::CRect& size, const lumigui::CColor& c)
    : CView(size), color(c), area(0, 0, size.getWidth(), size.getHeight()) {}

void MainVSTGUIEditor::SWBG::draw(lumigui::CDrawContext* context) {
    // `area` is in the view's own coordinates; drawing happens in its parent's.
    lumigui::CRect fill = area;
    fill.offset(size.left, size.top);
    context->fillRect(fill, color);
    setDirty(false);
}

} // namespace lumipane
