/*
 * Implements the text display classes. CParamDisplay holds the look (font, colours, alignment,
 * style bits) and shared helpers that draw the background and one aligned, vertically centred line
 * with an optional shadow. CTextLabel draws its text as one such line. CMultiLineTextLabel splits
 * its text at newlines, optionally word-wraps to its width, caches the lines and draws them from
 * the top until the box runs out. Setters invalidate the view so the next paint shows the change.
 */
#include "TextLabel.h"

namespace lumigui {

CParamDisplay::CParamDisplay(const CRect& rect, CBitmap* background, int32_t s)
    : CControl(rect, nullptr, -1, background),
      font(SharedPointer<CFontDesc>::adopt(new CFontDesc("Arial", 12))), style(s) {}

void CParamDisplay::setLook(CColor& field, const CColor& c) {
    // An unchanged colour triggers no redraw.
    if (field == c)
        return;
    field = c;
    invalid();
}

void CParamDisplay::setFont(CFontDesc* f) {
    // A null font is ignored and the current one stays.
    if (!f)
        return;
    font = SharedPointer<CFontDesc>(f);
    invalid();
}

void CParamDisplay::setShadowTextOffset(const CPoint& p) {
    shadowOffset = p;
    invalid();
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign a) {
    horiAlign = a;
    invalid();
}

void CParamDisplay::setStyle(int32_t s) {
    style = s;
    invalid();
}

void CParamDisplay::drawBack(CDrawContext* context) {
    // A background bitmap takes precedence over the colour, transparency skips the fill, and the
    // frame is drawn unless kNoFrame is set.
    if (CBitmap* bitmap = getBackground())
        context->drawBitmap(*bitmap, size);
    else if (!getTransparency())
        context->fillRect(size, backColor);
    if (!(style & kNoFrame))
        context->frameRect(size, frameColor);
}

double CParamDisplay::alignedX(const std::string& line, const CRect& box) const {
    const double width = textWidth(*font, line);
    // Example: box 10..110 and text 40 wide give left 10, right 70 and centre 10 + 30 = 40.
    switch (horiAlign) {
    case kLeftText:
        return box.left;
    case kRightText:
        return box.right - width;
    case kCenterText:
        break;
    }
    return box.left + (box.getWidth() - width) / 2;
}

void CParamDisplay::drawTextAt(CDrawContext* context, const std::string& line,
                               const CPoint& baseline, const CColor& color) {
    // The shadow is drawn first so the text lies over it.
    if (style & kShadowText) {
        CPoint shadow = baseline;
        shadow.offset(shadowOffset.x, shadowOffset.y);
        context->drawText(*font, line, shadow, shadowColor);
    }
    context->drawText(*font, line, baseline, color);
}

void CParamDisplay::drawLine(CDrawContext* context, const std::string& line, const CRect& box) {
    const FontMetrics metrics = fontMetrics(*font);
    // Same centring as the pop-up rows: ascent plus descent centred in the box, then down by
    // ascent to reach the baseline.
    const double baseline =
        box.top + (box.getHeight() - (metrics.ascent + metrics.descent)) / 2 + metrics.ascent;
    drawTextAt(context, line, CPoint(alignedX(line, box), baseline), fontColor);
}

CTextLabel::CTextLabel(const CRect& rect, const char* t, CBitmap* background, int32_t s)
    : CParamDisplay(rect, background, s), text(t ? t : "") {}

void CTextLabel::setText(const std::string& t) {
    if (t == text)
        return;
    text = t;
    invalid();
}

void CTextLabel::draw(CDrawContext* context) {
    drawBack(context);
    // kNoDrawStyle leaves only the background and frame.
    if (!(getStyle() & kNoDrawStyle)) {
        ContextStateGuard guard(*context);
        context->clipRect(size);
        drawLine(context, text, size);
    }
    setDirty(false);
}

CMultiLineTextLabel::CMultiLineTextLabel(const CRect& rect) : CTextLabel(rect) {}

void CMultiLineTextLabel::setLineLayout(LineLayout layout) {
    if (layout == lineLayout)
        return;
    lineLayout = layout;
    invalid();
}

void CMultiLineTextLabel::setText(const std::string& t) {
    CTextLabel::setText(t);
    // Example: 3 lines at lineHeight 15 make the view 45 high. Top and width stay the same.
    if (autoHeight) {
        const double height = layoutLines().size() * fontMetrics(*getFont()).lineHeight;
        CRect r = size;
        r.bottom = r.top + height;
        setViewSize(r);
    }
}

std::vector<std::string> CMultiLineTextLabel::layoutLines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= test keeps an empty paragraph after a trailing newline. Example: "a\nb\n" gives "a",
    // "b" and "". Empty text gives one empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string paragraph = text.substr(start, end - start);
        if (lineLayout != LineLayout::wrap) {
            lines.push_back(paragraph);
        } else {
            // Greedy filling at spaces; a word wider than the box stands on its own line.
            std::string line;
            size_t pos = 0;
            while (pos <= paragraph.size()) {
                size_t space = paragraph.find(' ', pos);
                if (space == std::string::npos)
                    space = paragraph.size();
                const std::string word = paragraph.substr(pos, space - pos);
                const std::string candidate = line.empty() ? word : line + ' ' + word;
                // A word always goes onto an empty line, even one too wide. Example: if only "aa"
                // fits, "aa bb" gives "aa" and "bb". Repeated spaces give empty words, which are
                // kept.
                if (!line.empty() && textWidth(*getFont(), candidate) > getWidth()) {
                    lines.push_back(line);
                    line = word;
                } else {
                    line = candidate;
                }
                pos = space + 1;
            }
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

const std::vector<std::string>& CMultiLineTextLabel::currentLines() const {
    const CFontDesc& font = *getFont();
    LineCache& cache = lineCache;
    // Lays the text out again only when the text, the font's name, size or style, the width or the
    // layout differs from the cached copy.
    if (cache.width != getWidth() || cache.layout != lineLayout || cache.text != text ||
        cache.fontSize != font.getSize() || cache.fontStyle != font.getStyle() ||
        cache.fontName != font.getName()) {
        cache.lines = layoutLines();
        cache.text = text;
        cache.fontName = font.getName();
        cache.fontSize = font.getSize();
        cache.fontStyle = font.getStyle();
        cache.width = getWidth();
        cache.layout = lineLayout;
    }
    return cache.lines;
}

void CMultiLineTextLabel::draw(CDrawContext* context) {
    drawBack(context);
    if (!(getStyle() & kNoDrawStyle)) {
        ContextStateGuard guard(*context);
        context->clipRect(size);
        const FontMetrics metrics = fontMetrics(*getFont());
        double top = size.top;
        for (const std::string& line : currentLines()) {
            // Stops at the first line that would start below the box. A partly visible last line
            // is cut by the clip.
            if (top >= size.bottom)
                break;
            drawTextAt(context, line, CPoint(alignedX(line, size), top + metrics.ascent),
                       getFontColor());
            top += metrics.lineHeight;
        }
    }
    setDirty(false);
}

} // namespace lumigui
