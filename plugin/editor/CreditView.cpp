/*
 * Builds the credit screen from three parts: a background picture, a version label placed in its
 * lower right area, and a transparent kick button over the whole item that sends the leave-credit
 * command.
 */
#include "CreditView.h"

#include "Bitmap.h"
#include "FontDesc.h"
#include "PluginIds.h"
#include "ViewFactories.h"

namespace lumipane {

using namespace lumigui;

MainVSTGUIEditor::CreditView::CreditView(MainVSTGUIEditor* editor)
    : ContDisplayItem(kScreenCredit, 0) {
    // adopt takes over the creation reference, so the bitmap lives as long as the view keeps it.
    auto bitmap = SharedPointer<CBitmap>::adopt(new CBitmap("credit.png"));
    setBackground(bitmap.get());

    versionLabel = new CTextLabel(CRect(328, 162, 428, 178), kPluginVersion, nullptr, 0);
    auto font = SharedPointer<CFontDesc>::adopt(new CFontDesc("Arial", 12));
    versionLabel->setFont(font.get());
    versionLabel->setFontColor(CColor{0, 0, 0, 255});
    // Alpha 0 leaves the back and the frame invisible, so the picture shows around the text.
    versionLabel->setBackColor(CColor{255, 255, 255, 0});
    versionLabel->setFrameColor(CColor{255, 255, 255, 0});
    // Colour and offset only: without the shadow style no shadow is drawn.
    versionLabel->setShadowColor(CColor{0, 0, 0, 170});
    versionLabel->setShadowTextOffset(CPoint(1, 1));
    versionLabel->setHoriAlign(kLeftText);
    addView(versionLabel);
    versionLabel->setHoriAlign(kRightText);

    returnButton = makeKickButton(editor, this, controlTag(Command::LeaveCredit), 0, 0, kWidth,
                                  kHeight, "nFace.png");
}

} // namespace lumipane
