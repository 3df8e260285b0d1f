#pragma once
// Text views: a single line centred vertically, or word-wrapped lines from the top.

#include "Control.h"
#include "FontDesc.h"

#include <string>
#include <vector>

namespace lumigui {

enum CParamDisplayStyle : int32_t {
    kShadowText = 1 << 0, // draw the shadow colour under the text at the shadow offset
    kNoFrame = 1 << 1,
    kNoDrawStyle = 1 << 2, // draw nothing but the background bitmap
};

// Font, colours, alignment and shadow shared by every text view.
class CParamDisplay : public CControl {
  public:
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);

    void setFont(CFontDesc* font);
    CFontDesc* getFont() const { return font.get(); }
    void setFontColor(const CColor& c) { setLook(fontColor, c); }
    const CColor& getFontColor() const { return fontColor; }
    void setBackColor(const CColor& c) { setLook(backColor, c); }
    const CColor& getBackColor() const { return backColor; }
    void setFrameColor(const CColor& c) { setLook(frameColor, c); }
    const CColor& getFrameColor() const { return frameColor; }
    void setShadowColor(const CColor& c) { setLook(shadowColor, c); }
    const CColor& getShadowColor() const { return shadowColor; }
    void setShadowTextOffset(const CPoint& p);
    const CPoint& getShadowTextOffset() const { return shadowOffset; }
    void setHoriAlign(CHoriTxtAlign a);
    CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    void setStyle(int32_t s);
    int32_t getStyle() const { return style; }

  protected:
    // Background bitmap, back colour (unless transparent) and frame.
    void drawBack(CDrawContext* context);
    // One line, aligned in `box` without inset and centred vertically.
    void drawLine(CDrawContext* context, const std::string& text, const CRect& box);
    // One line at a given baseline, with the shadow when the style asks for it.
    void drawTextAt(CDrawContext* context, const std::string& text, const CPoint& baseline,
                    const CColor& color);
    double alignedX(const std::string& text, const CRect& box) const;

  private:
    void setLook(CColor& field, const CColor& c);
    SharedPointer<CFontDesc> font;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kBlackCColor;
    CPoint shadowOffset{1, 1};
    CHoriTxtAlign horiAlign = kCenterText;
    int32_t style;
};

class CTextLabel : public CParamDisplay {
  public:
    CTextLabel(const CRect& size, const char* text = nullptr, CBitmap* background = nullptr,
               int32_t style = 0);
    // Invalidates only when the text really changes.
    virtual void setText(const std::string& text);
    const std::string& getText() const { return text; }
    void draw(CDrawContext* context) override;

  protected:
    std::string text;
};

class CMultiLineTextLabel : public CTextLabel {
  public:
    enum class LineLayout { clip, truncate, wrap };
    CMultiLineTextLabel(const CRect& size);

    void setLineLayout(LineLayout layout);
    LineLayout getLineLayout() const { return lineLayout; }
    void setAutoHeight(bool state) { autoHeight = state; }
    bool getAutoHeight() const { return autoHeight; }
    void setText(const std::string& text) override;
    void draw(CDrawContext* context) override;

    // The lines the text is drawn as, for the current font and width.
    std::vector<std::string> layoutLines() const;

  private:
    // The last layout and what it was made for: wrapping measures every word, so it is
    // done again only when the text, the font, the width or the layout changed.
    struct LineCache {
        std::string text;
        std::string fontName;
        double fontSize = 0;
        int32_t fontStyle = 0;
        double width = -1;
        LineLayout layout = LineLayout::clip;
        std::vector<std::string> lines;
    };
    const std::vector<std::string>& currentLines() const;

    LineLayout lineLayout = LineLayout::clip;
    bool autoHeight = false;
    mutable LineCache lineCache;
};

} // namespace lumigui
