/*
 * Builds the top strip from three kick buttons side by side, each 160 wide, whose tags switch
 * screens. It also builds three option menus that are never added as views. onMouseDown pops up
 * the menu of the button a right click lands on. updatePageMenu keeps the page menu in step with
 * the engine's message format and edit page.
 */
#include "ContFrame.h"

#include "EngineSnapshot.h"
#include "Frame.h"
#include "ViewFactories.h"

namespace lumipane {

using namespace lumigui;
using Editor = MainVSTGUIEditor;

namespace {

constexpr const char* kDisplayModes[] = {"Dot Matrix", "Dot Matrix + Text", "Lumipane"};
constexpr const char* kScreens[] = {"Configuration", "Text Editor"};
constexpr const char* kPages[] = {"Page 1", "Page 2", "Page 3", "Page 4", "Page 5",
                                  "Page 6", "Page 7", "Page 8", "Page 9", "Page 10"};

// Gives the entry count of a string table, so each menu's count follows its table.
template <size_t N> constexpr int32_t countOf(const char* const (&)[N]) {
    return int32_t(N);
}

} // namespace

Editor::ContFrame::ContFrame(MainVSTGUIEditor* editor)
    : CViewContainer(CRect(0, 0, MainVSTGUIEditor::kWidth, kHeight)) {
    setTransparency(true);
    // The buttons start at x 0, 160 and 320, matching the three menu anchors.
    mainButton = makeKickButton(editor, this, controlTag(Command::ShowMain), 0, 0, kButtonWidth,
                                kHeight, "btn_main.png");
    menuButton = makeKickButton(editor, this, controlTag(Command::ShowMenu), kButtonWidth, 0,
                                kButtonWidth, kHeight, "btn_menu.png");
    editButton = makeKickButton(editor, this, controlTag(Command::ShowEditor), 2 * kButtonWidth, 0,
                                kButtonWidth, kHeight, "btn_edit.png");
    displayModeMenu = makeOptionMenu(editor, controlTag(Command::DisplayModeMenu), kDisplayModes,
                                     countOf(kDisplayModes), COptionMenu::kPopupStyle);
    screenMenu = makeOptionMenu(editor, controlTag(Command::ScreenMenu), kScreens,
                                countOf(kScreens), COptionMenu::kPopupStyle);
    pageMenu = makeOptionMenu(editor, controlTag(Command::PageMenu), kPages, countOf(kPages),
                              COptionMenu::kCheckStyle);
}

Editor::ContFrame::~ContFrame() {
    // A menu still popped up holds a reference of its own until the pop-up ends.
    displayModeMenu->forget();
    screenMenu->forget();
    pageMenu->forget();
}

CMouseEventResult Editor::ContFrame::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (buttons.getButtonState() != kRButton)
        return CViewContainer::onMouseDown(where, buttons);
    // `where` is in the frame's coordinates: the strip lies at the frame's origin.
    COptionMenu* menu = nullptr;
    const CPoint* anchor = nullptr;
    // A right click below the strip or left of it opens nothing but is still consumed, so no child
    // sees it.
    if (where.y < kHeight && where.y >= 0 && where.x >= 0) {
        // x 200 gives index 1, the screen menu anchored at (160, 16); x 480 or more gives 3 and no
        // menu.
        const int index = int(where.x) / kButtonWidth;
        COptionMenu* const menus[] = {displayModeMenu, screenMenu, pageMenu};
        if (index < 3) {
            menu = menus[index];
            anchor = &menuAnchors[index];
        }
    }
    if (menu)
        menu->popup(getFrame(), *anchor);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void Editor::ContFrame::updatePageMenu(const EngineSnapshot& engine) {
    // The Yamaha-style format has one page only.
    const bool pages = engine.sysexFormat == SysexFormat::RFormat;
    // Entry 0 stays enabled in every format; the other entries are enabled only in the format with
    // pages.
    for (int32_t i = 1; i < pageMenu->getNbEntries(); ++i)
        pageMenu->getEntry(i)->setEnabled(pages);
    // The ten entries span 0 to 1 in steps of 1/9, so edit page 4 selects the fifth entry; a
    // format other than these two leaves the selection as it was.
    if (engine.sysexFormat == SysexFormat::RFormat)
        pageMenu->setValueNormalized(float(engine.editPage) / 9.0f);
    else if (engine.sysexFormat == SysexFormat::YFormat)
        pageMenu->setValueNormalized(0.0f);
}

} // namespace lumipane
