#include "EditorView1.h"

#include "Bitmap.h"

namespace lumipane {

MainVSTGUIEditor::EditorView1::EditorView1(MainVSTGUIEditor*) : ContDisplayItem(kScreenEditor, 0) {
    auto bitmap =
        lumigui::SharedPointer<lumigui::CBitmap>::adopt(new lumigui::CBitmap("edit1.png"));
    setBackground(bitmap.get());
}

} // namespace lumipane
