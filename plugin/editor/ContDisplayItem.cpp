#include "ContDisplayItem.h"

namespace lumipane {

MainVSTGUIEditor::ContDisplayItem::ContDisplayItem(int32_t group, int32_t sub)
    : CViewContainer(lumigui::CRect(0, 0, kWidth, kHeight)), screenGroup(group), subScreen(sub) {
    // Items show the backlight through everything their bitmaps leave open.
    setTransparency(true);
}

lumigui::CMouseEventResult MainVSTGUIEditor::ContDisplayItem::pasteOnRightClick(
    lumigui::CPoint& where, const lumigui::CButtonState& buttons, MainVSTGUIEditor* editor,
    const lumigui::CRect& area, Command command) {
    if (buttons.getButtonState() != lumigui::kRButton)
        return CViewContainer::onMouseDown(where, buttons);
    // Mouse points arrive in the parent's coordinates.
    const double x = where.x - getViewSize().left;
    const double y = where.y - getViewSize().top;
    if (x > area.left && x < area.right && y > area.top && y < area.bottom)
        // Sent with the control bit, as the control that has none would carry it.
        editor->sendValueChange(controlTag(command), 0.0f);
    return lumigui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace lumipane
