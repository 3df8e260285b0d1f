#include "CreditView.h"

#include "Bitmap.h"

namespace lumipane {

MainVSTGUIEditor::CreditView::CreditView(MainVSTGUIEditor*) : ContDisplayItem(kScreenCredit, 0) {
    auto bitmap =
        lumigui::SharedPointer<lumigui::CBitmap>::adopt(new lumigui::CBitmap("credit.png"));
    setBackground(bitmap.get());
}

} // namespace lumipane
