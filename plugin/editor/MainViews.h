#pragma once
// The two screens that show the module display: "Dot Matrix" (16 x 16 large dots) and
// "Dot Matrix + Text" (a 16-character text line above 16 x 16 smaller dots).

#include "ContDisplayItem.h"

namespace lumipane {

// What both main views share: 256 dot cells that show a dot page or the level bars.
class MainVSTGUIEditor::DotMatrixItem : public ContDisplayItem {
  public:
    // TODO(editor part one): cells, columns, meter style, drawFrame, applySettings.
    DotMatrixItem(int32_t subScreen, const char* background);
};

class MainVSTGUIEditor::MainView1 : public DotMatrixItem {
  public:
    MainView1();
};

class MainVSTGUIEditor::MainView2 : public DotMatrixItem {
  public:
    explicit MainView2(MainVSTGUIEditor* editor);
};

} // namespace lumipane
