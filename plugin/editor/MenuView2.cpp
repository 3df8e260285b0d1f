#include "MenuView2.h"

#include "Bitmap.h"

namespace lumipane {

MainVSTGUIEditor::MenuView2::MenuView2(MainVSTGUIEditor*) : ContDisplayItem(kScreenMenu, 1) {
    auto bitmap =
        lumigui::SharedPointer<lumigui::CBitmap>::adopt(new lumigui::CBitmap("menu2label.png"));
    setBackground(bitmap.get());
}

} // namespace lumipane
