#pragma once
// A text label the user can type into: a left click starts an entry with a caret,
// Enter or losing focus ends and reports it, Escape cancels it.

#include "TextLabel.h"

namespace lumigui {

class CTextEdit : public CTextLabel {
  public:
    CTextEdit(const CRect& size, IControlListener* listener, int32_t tag,
              const char* text = nullptr, CBitmap* background = nullptr, int32_t style = 0);

    bool isEditing() const { return editing; }
    // The text being typed (the label's text until the entry ends).
    const std::string& getEntryText() const { return entry; }
    size_t getCaret() const { return caret; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool onKeyDown(const CKeyEvent& key) override;
    void takeFocus() override;
    void looseFocus() override;
    bool keepsFocusOnClick(const CPoint& where) const override;

  private:
    void insertText(const std::string& utf8);
    void eraseSelection();
    bool hasSelection() const { return anchor != caret; }
    size_t caretFromX(double x) const;
    void endEntry(bool report);

    std::string entry;
    size_t caret = 0;
    size_t anchor = 0;
    bool editing = false;
};

} // namespace lumigui
