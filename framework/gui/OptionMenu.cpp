/*
 * Implements the option menu control and its pop-up. COptionMenu holds a list of entries it owns
 * and keeps its float value clamped and rounded to an entry index. popup() measures the titles,
 * builds a MenuPopupView placed inside the frame and makes it the frame's modal view. The pop-up
 * tracks a highlighted row from mouse and keys, and it ends through finish() or removed(); each of
 * these reports at most once to popupEnded(). The menu holds an extra reference from popup() until
 * popupEnded() adopts it, and only an index in range changes the value and calls valueChanged().
 */
#include "OptionMenu.h"

#include "Frame.h"

#include <cmath>

namespace lumigui {

namespace {
// Row i spans from size.top + 1 + 20i to size.top + 21 + 20i; the 1 leaves room for the border,
// and itemRect and indexAt both rely on this height.
constexpr double kItemHeight = 20;
// Titles start this far right of the row's left edge, which leaves room for the check mark drawn
// at 6 to 15 units in.
constexpr double kCheckColumn = 20;
constexpr double kTextPadding = 12;
constexpr CColor kMenuBack{246, 246, 246, 255};
constexpr CColor kMenuBorder{130, 130, 130, 255};
constexpr CColor kMenuText{20, 20, 20, 255};
constexpr CColor kMenuDisabledText{160, 160, 160, 255};
constexpr CColor kMenuHighlight{48, 110, 200, 255};
} // namespace

// The open pop-up: the frame's modal view while it is shown.
class MenuPopupView : public CView {
  public:
    // The font matches the name and size that popup() measures with, so the pop-up's width fits
    // the titles drawn here.
    MenuPopupView(COptionMenu* m, const CRect& rect)
        : CView(rect), menu(m), font(SharedPointer<CFontDesc>::adopt(new CFontDesc("Arial", 13))) {}

    void draw(CDrawContext* context) override {
        context->fillRect(size, kMenuBack);
        context->frameRect(size, kMenuBorder);
        const FontMetrics metrics = fontMetrics(*font);
        const bool checks = (menu->getStyle() & COptionMenu::kCheckStyle) != 0;
        for (int32_t i = 0; i < menu->getNbEntries(); ++i) {
            const CMenuItem* item = menu->getEntry(i);
            const CRect row = itemRect(i);
            // The enabled test also covers an entry that is disabled while it stays highlighted.
            const bool lit = i == highlighted && item->isEnabled();
            if (lit)
                context->fillRect(row, kMenuHighlight);
            const CColor color =
                lit ? kWhiteCColor : (item->isEnabled() ? kMenuText : kMenuDisabledText);
            // Centres ascent plus descent in the row. For example, with ascent 10 and descent 4
            // the text is 14 high, (20 - 14) / 2 = 3, so the baseline lies at row.top + 13.
            const double baseline =
                row.top + (kItemHeight - (metrics.ascent + metrics.descent)) / 2 + metrics.ascent;
            context->drawText(*font, item->getTitle(), CPoint(row.left + kCheckColumn, baseline),
                              color);
            // The check mark is two 2-unit strokes, from (6, middle) down to (9, middle + 4) and
            // then up to (15, middle - 4).
            if (checks && i == menu->getCurrentIndex()) {
                const double cx = row.left + 6;
                const double cy = row.top + kItemHeight / 2;
                context->drawLine(CPoint(cx, cy), CPoint(cx + 3, cy + 4), color, 2);
                context->drawLine(CPoint(cx + 3, cy + 4), CPoint(cx + 9, cy - 4), color, 2);
            }
        }
        setDirty(false);
    }

    void removed(CViewContainer* oldParent) override {
        // Dismissed from outside (another modal view, the frame closing): no report.
        if (!ended) {
            // Setting ended first turns a later finish() into a no-op. The -1 still goes to
            // popupEnded so the menu clears activePopup and drops its extra reference.
            ended = true;
            menu->popupEnded(this, -1);
        }
        CView::removed(oldParent);
    }

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& /*buttons*/) override {
        // A press outside the pop-up closes it with no choice. A press inside only highlights a
        // row, and the choice waits for the release.
        if (!size.pointInside(where)) {
            finish(-1);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        setHighlight(indexAt(where));
        return kMouseEventHandled;
    }

    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& /*buttons*/) override {
        setHighlight(size.pointInside(where) ? indexAt(where) : -1);
        return kMouseEventHandled;
    }

    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& /*buttons*/) override {
        // Releasing outside or over a disabled row leaves the pop-up open.
        const int32_t index = size.pointInside(where) ? indexAt(where) : -1;
        if (index >= 0 && menu->getEntry(index)->isEnabled())
            finish(index);
        return kMouseEventHandled;
    }

    bool onKeyDown(const CKeyEvent& key) override {
        switch (key.virt) {
        case VirtualKey::Escape:
            finish(-1);
            return true;
        case VirtualKey::Up:
            step(-1);
            return true;
        case VirtualKey::Down:
            step(1);
            return true;
        case VirtualKey::Return:
        case VirtualKey::Enter:
        case VirtualKey::Space:
            // With nothing highlighted, or with a disabled row highlighted, these keys are
            // consumed and choose nothing.
            if (highlighted >= 0 && menu->getEntry(highlighted)->isEnabled())
                finish(highlighted);
            return true;
        default:
            return true; // a modal menu eats every key
        }
    }

  private:
    void finish(int32_t index) {
        if (ended)
            return;
        // endModalView may give up the frame's hold on the pop-up, and this object still calls
        // popupEnded afterwards.
        SharedPointer<CView> keepSelf(this);
        // Set before endModalView, so a removed() call it triggers does not report -1 ahead of the
        // real index.
        ended = true;
        if (CFrame* frame = getFrame(); frame && frame->getModalView() == this)
            frame->endModalView();
        menu->popupEnded(this, index);
    }

    CRect itemRect(int32_t index) const {
        const double top = size.top + 1 + index * kItemHeight;
        return {size.left + 1, top, size.right - 1, top + kItemHeight};
    }

    int32_t indexAt(const CPoint& where) const {
        // Example: where.y = size.top + 45 gives floor(44 / 20) = 2. Points above the first row or
        // below the last row give -1.
        const int32_t index =
            static_cast<int32_t>(std::floor((where.y - size.top - 1) / kItemHeight));
        return (index >= 0 && index < menu->getNbEntries()) ? index : -1;
    }

    void setHighlight(int32_t index) {
        // A disabled row is stored as -1, so highlighted never names a disabled entry. The view
        // redraws only when the highlight changes.
        if (index >= 0 && !menu->getEntry(index)->isEnabled())
            index = -1;
        if (index == highlighted)
            return;
        highlighted = index;
        invalid();
    }

    // Wraps around and skips disabled entries. With nothing highlighted, Down starts at 0 and Up
    // starts at the last entry. Example: count 4, highlighted 3, Down gives (3 + 1 + 4) % 4 = 0.
    // If every entry is disabled, the highlight stays as it is.
    void step(int32_t direction) {
        const int32_t count = menu->getNbEntries();
        int32_t index = highlighted;
        for (int32_t n = 0; n < count; ++n) {
            index =
                index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
            if (menu->getEntry(index)->isEnabled()) {
                setHighlight(index);
                return;
            }
        }
    }

    // Not held through a reference here.
    COptionMenu* menu;
    SharedPointer<CFontDesc> font;
    int32_t highlighted = -1;
    // Becomes true once the pop-up has reported, so finish() and removed() report only once
    // between them.
    bool ended = false;
};

COptionMenu::COptionMenu(const CRect& rect, IControlListener* listener, int32_t tag,
                         CBitmap* background, int32_t style)
    : CParamDisplay(rect, background, style) {
    setListener(listener);
    setTag(tag);
    // With no entries the range is 0..0, so the inherited value is clamped to 0.
    updateRange();
}

COptionMenu::~COptionMenu() {
    // Drops the reference held for each entry.
    removeAllEntry();
}

CMenuItem* COptionMenu::addEntry(const std::string& title, int32_t tag) {
    // The new item's initial reference passes to the menu.
    return addEntry(new CMenuItem(title, tag));
}

CMenuItem* COptionMenu::addEntry(CMenuItem* item) {
    if (!item)
        return nullptr;
    entries.push_back(item);
    updateRange();
    return item;
}

CMenuItem* COptionMenu::getEntry(int32_t index) const {
    if (index < 0 || index >= getNbEntries())
        return nullptr;
    return entries[static_cast<size_t>(index)];
}

void COptionMenu::removeAllEntry() {
    for (CMenuItem* item : entries)
        item->forget();
    entries.clear();
    updateRange();
}

void COptionMenu::updateRange() {
    // Example: 3 entries give 0..2, and no entries give 0..0. setValue re-clamps, so removing
    // entries pulls a larger value down.
    maxValue = static_cast<float>(std::max<int32_t>(getNbEntries() - 1, 0));
    minValue = 0;
    setValue(value);
}

void COptionMenu::setValue(float v) {
    // NaN leaves the value unchanged.
    if (std::isnan(v))
        return;
    const float clamped = std::clamp(v, minValue, maxValue);
    // Examples: 1.4 becomes 1, 1.5 becomes 2 (half rounds away from zero), and -3 becomes 0 after
    // the clamp.
    value = std::round(clamped);
}

bool COptionMenu::setCurrent(int32_t index) {
    // An out-of-range index changes nothing. A valid one sets the value without calling
    // valueChanged.
    if (index < 0 || index >= getNbEntries())
        return false;
    setValue(static_cast<float>(index));
    return true;
}

bool COptionMenu::popup(CFrame* frame, const CPoint& where) {
    // Only one pop-up per menu at a time, and never for an empty menu or for a frame that is
    // closing.
    if (!frame || frame->isClosing() || activePopup || entries.empty())
        return false;
    double widest = 0;
    const CFontDesc popupFont("Arial", 13);
    for (const CMenuItem* item : entries)
        widest = std::max(widest, textWidth(popupFont, item->getTitle()));
    // Example: widest title 57.3 gives ceil(20 + 57.3 + 12) = 90, plus 2 for the border, so 92.
    // Three entries are 3 * 20 + 2 = 62 high.
    const double width = std::ceil(kCheckColumn + widest + kTextPadding) + 2;
    const double height = entries.size() * kItemHeight + 2;
    // Kept fully inside the frame: moved left or up where it would stick out.
    const double left = std::max(0.0, std::min(where.x, frame->getWidth() - width));
    const double top = std::max(0.0, std::min(where.y, frame->getHeight() - height));
    auto* view = new MenuPopupView(this, CRect(left, top, left + width, top + height));
    // The menu stays alive while its pop-up is shown, even outside any view tree.
    remember();
    activePopup = view;
    frame->setModalView(view);
    // Drops the reference from new; from here on the pop-up depends on whatever reference the
    // frame took.
    view->forget();
    // The frame did not take the view as modal, so popupEnded clears activePopup and releases the
    // extra reference.
    if (frame->getModalView() != view) {
        popupEnded(view, -1);
        return false;
    }
    return true;
}

void COptionMenu::popupEnded(MenuPopupView* popup, int32_t chosenIndex) {
    // Reports from a stale pop-up, or repeated reports, no longer match activePopup and are
    // ignored.
    if (popup != activePopup)
        return;
    activePopup = nullptr;
    // Takes over the reference the pop-up held, so the menu lives through its report.
    SharedPointer<COptionMenu> keep = SharedPointer<COptionMenu>::adopt(this);
    // -1, or an index that entries removed while the pop-up was open have left out of range,
    // reports nothing.
    if (chosenIndex < 0 || chosenIndex >= getNbEntries())
        return;
    // A choice reports even when it equals the current index.
    setValue(static_cast<float>(chosenIndex));
    valueChanged();
}

void COptionMenu::draw(CDrawContext* context) {
    drawBack(context);
    // getEntry returns null for an empty menu, so only the background is drawn.
    if (const CMenuItem* item = getEntry(getCurrentIndex())) {
        ContextStateGuard guard(*context);
        context->clipRect(size);
        drawLine(context, item->getTitle(), size);
    }
    setDirty(false);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint& /*where*/, const CButtonState& buttons) {
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    CFrame* frame = getFrame();
    if (!frame)
        return kMouseEventNotHandled;
    // The pop-up opens just below the control, converted to frame coordinates.
    const CPoint origin = localToFrame(size.getTopLeft());
    popup(frame, CPoint(origin.x, origin.y + getHeight()));
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace lumigui
