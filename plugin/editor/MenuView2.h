#pragma once
// TODO: describe.

#include "ContDisplayItem.h"

namespace lumipane {

class MainVSTGUIEditor::MenuView2 : public ContDisplayItem {
  public:
    explicit MenuView2(MainVSTGUIEditor* editor);
};

} // namespace lumipane
