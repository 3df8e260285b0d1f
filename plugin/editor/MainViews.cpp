#include "MainViews.h"

#include "Bitmap.h"

namespace lumipane {

using Editor = MainVSTGUIEditor;

Editor::DotMatrixItem::DotMatrixItem(int32_t sub, const char* backgroundName)
    : ContDisplayItem(kScreenMain, sub) {
    auto bitmap =
        lumigui::SharedPointer<lumigui::CBitmap>::adopt(new lumigui::CBitmap(backgroundName));
    setBackground(bitmap.get());
}

Editor::MainView1::MainView1() : DotMatrixItem(0, "main1.png") {}

Editor::MainView2::MainView2(MainVSTGUIEditor*) : DotMatrixItem(1, "main2.png") {}

} // namespace lumipane
