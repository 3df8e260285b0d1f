#pragma once
// The configuration screen: eight settings of the engine, each a line of LCD characters
// under its caption; clicking a line steps its setting.

#include <array>

#include "ContDisplayItem.h"
#include "KickButton.h"
#include "MovieBitmap.h"

namespace lumipane {

class MainVSTGUIEditor::MenuView1 : public ContDisplayItem {
  public:
    static constexpr int kSettingCount = 8;
    static constexpr int kTextLength = 8;
    // One option text: 8 characters and a NUL.
    using OptionText = char[kTextLength + 1];

    explicit MenuView1(MainVSTGUIEditor* editor);

    void applySettings(const EngineSnapshot& engine) override;

    // The text a setting shows for an engine value; all blanks for a value outside its
    // table (only a damaged saved state gives one).
    static const char* optionText(int setting, int32_t value);

    lumigui::CViewContainer* content = nullptr;
    std::array<lumigui::CKickButton*, kSettingCount> rowButtons{};
    // Character positions 0..7 of each setting's line; null where the line has no cell.
    std::array<std::array<lumigui::CMovieBitmap*, kTextLength>, kSettingCount> rowCells{};
};

} // namespace lumipane
