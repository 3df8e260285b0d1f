#include "MenuView1.h"

#include "Bitmap.h"

namespace lumipane {

MainVSTGUIEditor::MenuView1::MenuView1(MainVSTGUIEditor*) : ContDisplayItem(kScreenMenu, 0) {
    auto bitmap =
        lumigui::SharedPointer<lumigui::CBitmap>::adopt(new lumigui::CBitmap("menu1label.png"));
    setBackground(bitmap.get());
}

} // namespace lumipane
