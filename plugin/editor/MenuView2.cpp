#include "MenuView2.h"

#include "Bitmap.h"
#include "FontDesc.h"
#include "LcdColors.h"
#include "ViewFactories.h"

namespace lumipane {

using namespace lumigui;

namespace {

constexpr int kLineLength = 16;
constexpr int kCellPitch = 28;
// The second half of each line sits 3 pixels further right, over its own glyph grid.
constexpr int kSecondHalfShift = 3;
constexpr int kLineTops[2] = {22, 64};

SharedPointer<CFontDesc> arial(double size) {
    return SharedPointer<CFontDesc>::adopt(new CFontDesc("Arial", size));
}

} // namespace

MainVSTGUIEditor::MenuView2::MenuView2(MainVSTGUIEditor* owner)
    : ContDisplayItem(kScreenMenu, 1), editor(owner) {
    auto caption = SharedPointer<CBitmap>::adopt(new CBitmap("menu2label.png"));
    setBackground(caption.get());
    content = makeContainer(this, 0, 0, kWidth, kHeight);
    content->setTransparency(true);
    makeBitmapView(content, 0, 0, kWidth, kHeight, "menu2.png");
    for (int i = 0; i < kTextCells; ++i) {
        const int k = i % kLineLength;
        const int x = kCellPitch * k + (k >= 8 ? kSecondHalfShift : 0);
        textCells[size_t(i)] = makeCharCell(owner, content, controlTag(Command::TextMessageCell), x,
                                            kLineTops[i / kLineLength]);
    }

    textField = new CTextEdit(CRect(45, 139, 402, 155), owner, controlTag(Command::TextEntry), "");
    textField->setFont(arial(12).get());
    textField->setFontColor(CColor{0, 0, 0, 255});
    textField->setBackColor(CColor{255, 255, 255, 0});
    textField->setFrameColor(CColor{255, 255, 255, 0});
    textField->setHoriAlign(kLeftText);
    textField->setShadowColor(CColor{0, 0, 0, 170});
    textField->setShadowTextOffset(CPoint(1, 1));
    content->addView(textField);
    textField->setFont(arial(14).get());

    hexBox = makeTextBox(content, 13, 169, 421, 57);
    hexBox->setFont(arial(14).get());
    importButton = makeKickButton(owner, content, controlTag(Command::ImportTextMessage), 9, 133,
                                  30, 30, "edtBtn_11.png");
    exportButton = makeKickButton(owner, content, controlTag(Command::ExportTextMessage), 410, 133,
                                  30, 30, "edtBtn_10.png");
    // Over the hex box: it darkens the box while pressed.
    copyButton = makeKickButton(owner, content, controlTag(Command::CopyTextMessage), 9, 165, 429,
                                65, "txtBtn02.png");
}

void MainVSTGUIEditor::MenuView2::applySettings(const EngineSnapshot& engine) {
    // The colour's alpha is 0, so the field and the box draw no background; while the
    // user types, the field fills with the colour made opaque.
    const uint32_t rgb = lcdColorTable[engine.lcdColor].rgb;
    fieldColor = CColor{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 0};
    textField->setBackColor(fieldColor);
    hexBox->setBackColor(fieldColor);

    appliedContrast = engine.lcdContrast;
    content->setAlphaValue(contrastAlpha(engine.lcdContrast));

    // An entry in progress is the user's: a redraw (a timer-driven refresh, a command
    // echo) must not throw away what is being typed.
    if (!textField->isEditing())
        textField->setText(engine.messageText);
    hexBox->setText(engine.textMessageHex);

    int i = 0;
    for (; i < kTextCells; ++i) {
        const char ch = char(engine.messageText[i] & 0x7F);
        if (ch < 0x20)
            break;
        showCharacter(textCells[size_t(i)], ch);
    }
    for (; i < kTextCells; ++i)
        showCharacter(textCells[size_t(i)], ' ');
}

CMouseEventResult MainVSTGUIEditor::MenuView2::onMouseDown(CPoint& where,
                                                           const CButtonState& buttons) {
    return pasteOnRightClick(where, buttons, editor, kPasteArea, Command::PasteTextMessage);
}

} // namespace lumipane
