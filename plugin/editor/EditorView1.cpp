/*
 * Builds the dot editor in two layers over a grid picture. The controls layer holds the page
 * operation buttons, the page indicator, the import and export buttons and the hex box. Above it,
 * the dots layer gives each of the 256 dots a hidden lit bitmap under an invisible kick button
 * whose tag names the dot. applySettings and drawFrame feed both layers from an engine snapshot
 * through showPage, and onMouseDown adds the right-click export and paste.
 */
#include "EditorView1.h"

#include "Bitmap.h"
#include "Commands.h"
#include "ViewFactories.h"

namespace lumipane {

using namespace lumigui;

namespace {

constexpr int kPageFrames = 10;
constexpr int kLastPage = kPageFrames - 1;

// Scroll left, right, up, down; mirror, flip; invert, clear: two columns of 30 x 30.
constexpr const char* kPageButtonBitmaps[8] = {"edtBtn_02.png", "edtBtn_03.png", "edtBtn_04.png",
                                               "edtBtn_05.png", "edtBtn_06.png", "edtBtn_07.png",
                                               "edtBtn_08.png", "edtBtn_09.png"};
constexpr Command kPageButtonCommands[8] = {
    Command::ScrollLeft, Command::ScrollRight, Command::ScrollUp, Command::ScrollDown,
    Command::Mirror,     Command::Flip,        Command::Invert,   Command::Clear};
constexpr int kButtonLeft[2] = {387, 419};
constexpr int kButtonTop = 19;
constexpr int kButtonPitch = 32;
constexpr int kButtonSize = 30;

} // namespace

MainVSTGUIEditor::EditorView1::EditorView1(MainVSTGUIEditor* owner)
    : ContDisplayItem(kScreenEditor, 0), editor(owner) {
    auto grid = SharedPointer<CBitmap>::adopt(new CBitmap("edit1.png"));
    setBackground(grid.get());
    controls = makeContainer(this, 0, 0, kWidth, kHeight);
    controls->setTransparency(true);
    // Added after the controls, so the dots lie above them.
    dotsLayer = makeContainer(this, 0, 0, kWidth, kHeight);
    dotsLayer->setTransparency(true);

    // Even indexes go to the left column at 387 and odd indexes to the right column at 419, two
    // per row; for example, i 5 (flip) sits at x 419, y 19 + 32 x 2 = 83.
    for (int i = 0; i < 8; ++i)
        pageButtons[size_t(i)] = makeKickButton(
            owner, controls, controlTag(kPageButtonCommands[i]), kButtonLeft[i % 2],
            kButtonTop + kButtonPitch * (i / 2), kButtonSize, kButtonSize, kPageButtonBitmaps[i]);

    auto pages = SharedPointer<CBitmap>::adopt(new CBitmap("edtBtn_01.png"));
    // The bitmap has ten frames 17 high, one per page, and a kick button with the same tag lies
    // over it so a click steps the page.
    pageIndicator = new CMovieBitmap(CRect(387, 0, 449, 17), owner, controlTag(Command::NextPage),
                                     kPageFrames, 17, pages.get(), CPoint(0, 0));
    controls->addView(pageIndicator);
    makeKickButton(owner, controls, controlTag(Command::NextPage), 387, 0, 62, 16, "txtBtn01.png");

    importButton = makeKickButton(owner, controls, controlTag(Command::ImportPage), 387, 147, 30,
                                  30, "edtBtn_13.png");
    exportButton = makeKickButton(owner, controls, controlTag(Command::ExportPage), 419, 147, 30,
                                  30, "edtBtn_14.png");

    for (int i = 0; i < kDots; ++i) {
        // Dot 37 is row 2, column 5, at x 120, y 22; the 16 x 16 grid spans 384 x 176, left of the
        // buttons and above the hex box.
        const int x = kDotWidth * (i % 16);
        const int y = kDotHeight * (i / 16);
        dots[size_t(i)] = makeBitmapView(dotsLayer, x, y, kDotWidth, kDotHeight, "editDot.png");
        dots[size_t(i)]->setVisible(false);
        // Invisible: the face bitmap is fully transparent.
        makeKickButton(owner, dotsLayer, controlTag(dotCommand(i)), x, y, kDotWidth, kDotHeight,
                       "nFace.png");
    }

    hexBox = makeTextBox(controls, 4, 183, 437, 52);
    // Over the hex box: it darkens the box while pressed.
    copyButton = makeKickButton(owner, controls, controlTag(Command::CopyPageMessage), 0, 179, 447,
                                60, "txtBtn01.png");
}

void MainVSTGUIEditor::EditorView1::showPage(int32_t page, const uint32_t (&rows)[kPageRows]) {
    pageIndicator->setValueNormalized(float(page) / float(kLastPage));
    // Bit 15 of a row word is the leftmost dot, so a row of 0x8001 lights columns 0 and 15.
    for (int r = 0; r < kPageRows; ++r)
        for (int c = 0; c < 16; ++c)
            dots[size_t(r * 16 + c)]->setVisible(((rows[r] >> (15 - c)) & 1u) != 0);
}

void MainVSTGUIEditor::EditorView1::applySettings(const EngineSnapshot& engine) {
    appliedContrast = engine.lcdContrast;
    // The whole view, background included, fades with the contrast.
    setAlphaValue(contrastAlpha(engine.lcdContrast));
    showPage(engine.editPage, engine.editPageRows);
    hexBox->setText(engine.pageMessageHex);
}

void MainVSTGUIEditor::EditorView1::drawFrame(const EngineSnapshot& engine,
                                              const DisplayFrame& frame) {
    // Only a message that wrote the page being edited redraws it.
    if (frame.pagesChanged == 0 || ((frame.pagesChanged >> (engine.editPage & 31)) & 1u) == 0)
        return;
    showPage(engine.editPage, engine.editPageRows);
    hexBox->setText(engine.pageMessageHex);
}

CMouseEventResult MainVSTGUIEditor::EditorView1::onMouseDown(CPoint& where,
                                                             const CButtonState& buttons) {
    // A right click on the export button exports the page with the message that
    // shows it, so a series of exported pages plays as an animation.
    if (buttons.getButtonState() == kRButton && editor->getEngine()) {
        // The button's rectangle is in this view's coordinates, so the point is first moved by the
        // view's origin.
        const CPoint local(where.x - getViewSize().left, where.y - getViewSize().top);
        if (exportButton->getViewSize().pointInside(local)) {
            editor->openFileDialog(FileAction::ExportPageAndShow);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
    }
    // The paste area is the copy button's rectangle, so only a right click strictly inside it
    // pastes the page message; any other click goes to the children.
    return pasteOnRightClick(where, buttons, editor, kPasteArea, Command::PastePageMessage);
}

} // namespace lumipane
