#include "ContFrame.h"

namespace lumipane {

// TODO(editor part one): buttons, menus, right click.
MainVSTGUIEditor::ContFrame::ContFrame(MainVSTGUIEditor*)
    : CViewContainer(lumigui::CRect(0, 0, 480, 16)) {
    setTransparency(true);
}

MainVSTGUIEditor::ContFrame::~ContFrame() = default;

void MainVSTGUIEditor::ContFrame::updatePageMenu(const EngineSnapshot&) {}

} // namespace lumipane
