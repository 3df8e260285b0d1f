#pragma once
// TODO: describe.

#include "ContDisplayItem.h"

namespace lumipane {

class MainVSTGUIEditor::MenuView1 : public ContDisplayItem {
  public:
    explicit MenuView1(MainVSTGUIEditor* editor);
};

} // namespace lumipane
