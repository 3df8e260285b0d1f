#include "ContDisplayItem.h"

namespace lumipane {

MainVSTGUIEditor::ContDisplayItem::ContDisplayItem(int32_t group, int32_t sub)
    : CViewContainer(lumigui::CRect(0, 0, kWidth, kHeight)), screenGroup(group), subScreen(sub) {
    // Items show the backlight through everything their bitmaps leave open.
    setTransparency(true);
}

} // namespace lumipane
