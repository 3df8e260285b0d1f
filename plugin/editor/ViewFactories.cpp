#include "ViewFactories.h"

#include "FontDesc.h"

namespace lumipane {

using namespace lumigui;

namespace {

// Hands a new view to its parent, which then owns it.
template <class View> View* place(CViewContainer* parent, View* view) {
    if (parent)
        parent->addView(view);
    return view;
}

// The named bitmap with no reference left to the caller: the view that takes it
// holds the only one.
SharedPointer<CBitmap> bitmapNamed(const char* name) {
    return SharedPointer<CBitmap>::adopt(new CBitmap(name));
}

constexpr int kGlyphCount = 96;
constexpr double kGlyphHeight = 35;
// 1/95 as the float the cells have always used.
constexpr float kGlyphStep = 0.010526316f;

} // namespace

CView* makeBitmapView(CViewContainer* parent, double x, double y, double width, double height,
                      const char* bitmapName) {
    auto* view = new CView(CRect(x, y, x + width, y + height));
    view->setBackground(bitmapNamed(bitmapName).get());
    return place(parent, view);
}

CViewContainer* makeContainer(CViewContainer* parent, double x, double y, double width,
                              double height) {
    return place(parent, new CViewContainer(CRect(x, y, x + width, y + height)));
}

CKickButton* makeKickButton(IControlListener* editor, CViewContainer* parent, int32_t tag, double x,
                            double y, double width, double height, const char* bitmapName,
                            double offsetX, double offsetY) {
    return place(parent, new CKickButton(CRect(x, y, x + width, y + height), editor, tag,
                                         bitmapNamed(bitmapName).get(), CPoint(offsetX, offsetY)));
}

CMultiLineTextLabel* makeTextBox(CViewContainer* parent, double x, double y, double width,
                                 double height) {
    auto* box = new CMultiLineTextLabel(CRect(x, y, x + width, y + height));
    auto font = SharedPointer<CFontDesc>::adopt(new CFontDesc("Arial", 12));
    box->setFont(font.get());
    box->setFontColor(CColor{0, 0, 0, 255});
    box->setBackColor(CColor{255, 255, 255, 0});
    box->setFrameColor(CColor{255, 255, 255, 0});
    box->setHoriAlign(kLeftText);
    // Colour and offset only: without the shadow style no shadow is drawn.
    box->setShadowColor(CColor{0, 0, 0, 170});
    box->setShadowTextOffset(CPoint(1, 1));
    box->setLineLayout(CMultiLineTextLabel::LineLayout::wrap);
    box->setAutoHeight(false);
    box->setText("---");
    return place(parent, box);
}

CMovieBitmap* makeCharCell(IControlListener* editor, CViewContainer* parent, int32_t tag, double x,
                           double y) {
    auto* cell = new CMovieBitmap(CRect(x, y, x + 25, y + kGlyphHeight), editor, tag, kGlyphCount,
                                  kGlyphHeight, bitmapNamed("charset.png").get(), CPoint(0, 0));
    cell->setMouseEnabled(false);
    cell->setValue(0.0f);
    return place(parent, cell);
}

COptionMenu* makeOptionMenu(IControlListener* editor, int32_t tag, const char* const* titles,
                            int32_t count, int32_t style) {
    auto* menu = new COptionMenu(CRect(0, 0, 1, 1), editor, tag, nullptr, style);
    for (int32_t i = 0; i < count; ++i)
        menu->addEntry(titles[i], tag + 1 + i);
    // No parameter of the controller carries a menu's tag, so its value starts at 0.
    menu->setValueNormalized(0.0f);
    return menu;
}

float glyphValue(uint8_t character) {
    const int code = character & 0x7F;
    return code < 32 ? 0.0f : float(code - 32) * kGlyphStep;
}

} // namespace lumipane
