#pragma once
// A menu control: its value is the index of the chosen entry. It pops up over the
// frame at a given point and reports a choice; closing without a choice reports nothing.

#include "TextLabel.h"

#include <string>
#include <vector>

namespace lumigui {

class CFrame;
class MenuPopupView;

class CMenuItem : public CBaseObject {
  public:
    explicit CMenuItem(std::string title, int32_t tag = -1) : title(std::move(title)), tag(tag) {}
    const std::string& getTitle() const { return title; }
    void setTitle(std::string t) { title = std::move(t); }
    int32_t getTag() const { return tag; }
    void setTag(int32_t t) { tag = t; }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool state) { enabled = state; }

  private:
    std::string title;
    int32_t tag;
    bool enabled = true;
};

class COptionMenu : public CParamDisplay {
  public:
    // Style bits, next to the text styles of CParamDisplay.
    enum Style : int32_t {
        kPopupStyle = 1 << 8, // the pop-up's top-left corner lies at the given point
        kCheckStyle = 1 << 9, // the entry of the current value carries a check mark
    };

    COptionMenu(const CRect& size, IControlListener* listener, int32_t tag,
                CBitmap* background = nullptr, int32_t style = 0);
    ~COptionMenu() override;

    CMenuItem* addEntry(const std::string& title, int32_t tag = -1);
    // Takes over the caller's reference to `item`.
    CMenuItem* addEntry(CMenuItem* item);
    CMenuItem* getEntry(int32_t index) const;
    int32_t getNbEntries() const { return static_cast<int32_t>(entries.size()); }
    void removeAllEntry();

    // The value is the entry index; a value in between picks the nearest index.
    void setValue(float value) override;
    int32_t getCurrentIndex() const { return static_cast<int32_t>(value); }
    bool setCurrent(int32_t index);

    // Shows the entries over `frame` with their top-left corner at `where` (frame
    // coordinates), kept inside the frame; the menu need not be in the view tree.
    bool popup(CFrame* frame, const CPoint& where);
    bool isPoppedUp() const { return activePopup != nullptr; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

  private:
    friend class MenuPopupView;
    // The pop-up `popup` closed, with a choice or with -1.
    void popupEnded(MenuPopupView* popup, int32_t chosenIndex);
    void updateRange();

    std::vector<CMenuItem*> entries;
    MenuPopupView* activePopup = nullptr;
};

} // namespace lumigui
