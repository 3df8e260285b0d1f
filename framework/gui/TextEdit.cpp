/*
 * Implements the editable label. Focus calls takeFocus, which copies the label text into a
 * separate entry string. Caret and anchor are byte offsets into that string, and the helpers keep
 * them on UTF-8 character starts. onKeyDown edits the entry and moves them, and draw shows the
 * entry with its selection and caret. Enter clears the frame's focus, or without a frame ends the
 * entry directly; losing focus goes through endEntry, which copies the entry into the label and
 * reports. Escape drops the entry.
 */
#include "TextEdit.h"

#include "Frame.h"

#include <cmath>

namespace lumigui {
namespace {

bool isContinuationByte(char c) {
    // Continuation bytes look like 10xxxxxx. Example: 0xA9 & 0xC0 = 0x80.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Example: "aé" is bytes 61 C3 A9. From pos 3 it steps to 2, a continuation byte, then to 1, the
// lead byte, and returns 1.
size_t previousCharacter(const std::string& s, size_t pos) {
    if (pos == 0)
        return 0;
    --pos;
    while (pos > 0 && isContinuationByte(s[pos]))
        --pos;
    return pos;
}

// Example: in "aé", from pos 1 it steps to 2, a continuation byte, then returns 3, the size.
// Positions at or past the end return the size.
size_t nextCharacter(const std::string& s, size_t pos) {
    if (pos >= s.size())
        return s.size();
    ++pos;
    while (pos < s.size() && isContinuationByte(s[pos]))
        ++pos;
    return pos;
}

// Writes the standard 1 to 4 byte form. Example: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
// 0xA9. Code points from 0x110000 up give an empty string.
std::string encodeUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool isPrintable(char32_t c) {
    // Rejects C0 controls, DEL, C1 controls, surrogates and values past the Unicode range, so
    // onKeyDown hands encodeUtf8 only encodable characters.
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !(c >= 0xD800 && c < 0xE000) &&
           c < 0x110000;
}

} // namespace

CTextEdit::CTextEdit(const CRect& rect, IControlListener* listener, int32_t tag, const char* t,
                     CBitmap* background, int32_t style)
    : CTextLabel(rect, t, background, style) {
    setListener(listener);
    setTag(tag);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    CFrame* frame = getFrame();
    if (!frame)
        return kMouseEventNotHandled;
    // A click during an entry moves the caret and drops the selection. The first click only asks
    // the frame for focus, and the entry starts in takeFocus.
    if (editing) {
        caret = anchor = caretFromX(where.x);
        invalid();
    } else {
        frame->setFocusView(this);
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool CTextEdit::keepsFocusOnClick(const CPoint& where) const {
    // Example: origin (100, 40) and a frame point (130, 50) give (30, 10).
    const CPoint origin = localToFrame(CPoint(0, 0));
    return editing && hitTest(CPoint(where.x - origin.x, where.y - origin.y));
}

void CTextEdit::takeFocus() {
    editing = true;
    // The entry starts with the caret at its end and no selection.
    entry = text;
    caret = entry.size();
    anchor = caret;
    invalid();
}

void CTextEdit::looseFocus() {
    if (!editing)
        return;
    const CFrame* frame = getFrame();
    // The entry reports unless the frame is closing; with no frame it reports.
    endEntry(!frame || !frame->isClosing());
}

void CTextEdit::endEntry(bool report) {
    // Cleared first, so a repeated looseFocus returns at once.
    editing = false;
    invalid();
    if (!report)
        return;
    // Keeps this control alive through setText and valueChanged, whatever the listener does in
    // response.
    SharedPointer<CControl> keep(this);
    setText(entry);
    valueChanged();
}

void CTextEdit::eraseSelection() {
    // The selection runs between anchor and caret in either order. With no selection nothing is
    // erased.
    const size_t from = std::min(anchor, caret);
    const size_t to = std::max(anchor, caret);
    entry.erase(from, to - from);
    caret = anchor = from;
}

void CTextEdit::insertText(const std::string& utf8) {
    eraseSelection();
    entry.insert(caret, utf8);
    caret += utf8.size();
    anchor = caret;
}

bool CTextEdit::onKeyDown(const CKeyEvent& key) {
    if (!editing)
        return false;
    // With Shift only the caret moves, and the anchor stays as the selection's other end.
    const bool extend = (key.modifiers & kModifierShift) != 0;
    switch (key.virt) {
    case VirtualKey::Return:
    case VirtualKey::Enter:
        if (CFrame* frame = getFrame())
            frame->setFocusView(nullptr);
        else
            endEntry(true);
        return true;
    case VirtualKey::Escape:
        // The entry is dropped; the label keeps the text it had before.
        editing = false;
        invalid();
        if (CFrame* frame = getFrame())
            frame->setFocusView(nullptr);
        return true;
    case VirtualKey::Back:
        if (hasSelection())
            eraseSelection();
        else if (caret > 0) {
            // Removes the whole character before the caret. Example: "aé" with caret 3 erases
            // bytes 1 to 3.
            const size_t from = previousCharacter(entry, caret);
            entry.erase(from, caret - from);
            caret = anchor = from;
        }
        break;
    case VirtualKey::Delete:
        if (hasSelection())
            eraseSelection();
        else if (caret < entry.size())
            entry.erase(caret, nextCharacter(entry, caret) - caret);
        break;
    case VirtualKey::Left:
        // Without Shift a selection collapses to its left end; otherwise the caret moves back one
        // character.
        caret =
            (hasSelection() && !extend) ? std::min(anchor, caret) : previousCharacter(entry, caret);
        if (!extend)
            anchor = caret;
        break;
    case VirtualKey::Right:
        caret = (hasSelection() && !extend) ? std::max(anchor, caret) : nextCharacter(entry, caret);
        if (!extend)
            anchor = caret;
        break;
    case VirtualKey::Home:
    // The field has one line, so Up and Down act as Home and End.
    case VirtualKey::Up:
        caret = 0;
        if (!extend)
            anchor = caret;
        break;
    case VirtualKey::End:
    case VirtualKey::Down:
        caret = entry.size();
        if (!extend)
            anchor = caret;
        break;
    case VirtualKey::Tab:
        // Left unhandled.
        return false;
    case VirtualKey::Space:
        insertText(" ");
        break;
    default:
        // Command+A selects everything. Other command keys and non-printable keys stay unhandled.
        if ((key.modifiers & kModifierCommand) && (key.character == 'a' || key.character == 'A')) {
            anchor = 0;
            caret = entry.size();
        } else if ((key.modifiers & kModifierCommand) || !isPrintable(key.character)) {
            return false;
        } else {
            insertText(encodeUtf8(key.character));
        }
        break;
    }
    // Every handled key that reaches here redraws.
    invalid();
    return true;
}

// Picks the character boundary nearest to x by measuring each prefix, and ties keep the earlier
// one. Example: start 10, "a" 7 wide, "ab" 14 wide, x 19 gives distances 9, 2 and 5, so 1. An
// empty entry gives nextCharacter = 0, the loop never runs, and the result is 0.
size_t CTextEdit::caretFromX(double x) const {
    const double start = alignedX(entry, size);
    size_t best = 0;
    double bestDistance = std::abs(start - x);
    for (size_t pos = nextCharacter(entry, 0); pos <= entry.size() && pos > 0;
         pos = nextCharacter(entry, pos)) {
        const double distance = std::abs(start + textWidth(*getFont(), entry.substr(0, pos)) - x);
        if (distance < bestDistance) {
            best = pos;
            bestDistance = distance;
        }
        // nextCharacter returns the size again at the end, so the loop has to stop here.
        if (pos == entry.size())
            break;
    }
    return best;
}

void CTextEdit::draw(CDrawContext* context) {
    if (!editing) {
        CTextLabel::draw(context);
        return;
    }
    // While typing, the field is filled with the back colour made opaque.
    const CColor back = getBackColor();
    context->fillRect(size, CColor{back.red, back.green, back.blue, 255});
    ContextStateGuard guard(*context);
    context->clipRect(size);
    const FontMetrics metrics = fontMetrics(*getFont());
    // Top of the text band, with ascent plus descent centred vertically.
    const double top = size.top + (size.getHeight() - (metrics.ascent + metrics.descent)) / 2;
    double x = alignedX(entry, size);
    // Text wider than the field scrolls so that the caret stays in view.
    const double caretOffset = textWidth(*getFont(), entry.substr(0, caret));
    // Example: right edge 100, x 10, caretOffset 120 gives x = 99 - 120 = -21, which puts the
    // caret at 99.
    if (x + caretOffset > size.right - 1)
        x = size.right - 1 - caretOffset;
    if (hasSelection()) {
        const size_t from = std::min(anchor, caret);
        const size_t to = std::max(anchor, caret);
        const double left = x + textWidth(*getFont(), entry.substr(0, from));
        const double right = x + textWidth(*getFont(), entry.substr(0, to));
        // The selection is measured from the same shifted x, so it lines up with the scrolled
        // text.
        context->fillRect(CRect(left, top, right, top + metrics.ascent + metrics.descent),
                          CColor{51, 153, 255, 128});
    }
    drawTextAt(context, entry, CPoint(x, top + metrics.ascent), getFontColor());
    // Landing on the middle of a unit makes a 1-wide line cover one unit column instead of two
    // half columns.
    const double caretX = std::floor(x + caretOffset) + 0.5;
    context->drawLine(CPoint(caretX, top), CPoint(caretX, top + metrics.ascent + metrics.descent),
                      getFontColor(), 1.0);
    setDirty(false);
}

} // namespace lumigui
