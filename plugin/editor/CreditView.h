#pragma once
// TODO: describe.

#include "ContDisplayItem.h"

namespace lumipane {

class MainVSTGUIEditor::CreditView : public ContDisplayItem {
  public:
    explicit CreditView(MainVSTGUIEditor* editor);
};

} // namespace lumipane
