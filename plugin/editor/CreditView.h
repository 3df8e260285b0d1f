#pragma once
// The credit screen: a still picture with the version number; a click anywhere on it
// goes back to the first main view.

#include "ContDisplayItem.h"
#include "KickButton.h"
#include "TextLabel.h"

namespace lumipane {

class MainVSTGUIEditor::CreditView : public ContDisplayItem {
  public:
    explicit CreditView(MainVSTGUIEditor* editor);

    lumigui::CTextLabel* versionLabel = nullptr;
    // Invisible and covering the whole view, above the label: it gets every click.
    lumigui::CKickButton* returnButton = nullptr;
};

} // namespace lumipane
