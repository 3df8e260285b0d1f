#pragma once
// TODO: describe.

#include "ContDisplayItem.h"

namespace lumipane {

class MainVSTGUIEditor::EditorView1 : public ContDisplayItem {
  public:
    explicit EditorView1(MainVSTGUIEditor* editor);
};

} // namespace lumipane
