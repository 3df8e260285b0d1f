#pragma once
// Geometry, colours and input records shared by every view of the toolkit.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumigui {

struct CPoint {
    double x = 0;
    double y = 0;
    CPoint() = default;
    CPoint(double px, double py) : x(px), y(py) {}
    CPoint& offset(double dx, double dy) {
        x += dx;
        y += dy;
        return *this;
    }
    bool operator==(const CPoint&) const = default;
};

// A rectangle by its edges; right and bottom are exclusive.
struct CRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    CRect() = default;
    CRect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}
    CRect(const CPoint& origin, double width, double height)
        : left(origin.x), top(origin.y), right(origin.x + width), bottom(origin.y + height) {}

    double getWidth() const { return right - left; }
    double getHeight() const { return bottom - top; }
    CPoint getTopLeft() const { return {left, top}; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool pointInside(const CPoint& p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    bool rectOverlap(const CRect& r) const {
        return r.left < right && r.right > left && r.top < bottom && r.bottom > top;
    }
    bool contains(const CRect& r) const {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    CRect& offset(double dx, double dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    CRect& bound(const CRect& r) {
        left = std::max(left, r.left);
        top = std::max(top, r.top);
        right = std::max(left, std::min(right, r.right));
        bottom = std::max(top, std::min(bottom, r.bottom));
        return *this;
    }
    CRect& unite(const CRect& r) {
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
        return *this;
    }
    bool operator==(const CRect&) const = default;
};

// The device pixels that `r` (in view units) covers at `scale` pixels per unit. Each edge
// is rounded on its own, so rectangles that touch in units touch in pixels too.
inline CRect scaledToPixels(const CRect& r, double scale) {
    auto edge = [scale](double v) { return std::floor(v * scale + 0.5); };
    return {edge(r.left), edge(r.top), edge(r.right), edge(r.bottom)};
}

// The view units that device pixels `r` show at `scale`, widened to whole units.
inline CRect pixelsToUnits(const CRect& r, double scale) {
    return {std::floor(r.left / scale), std::floor(r.top / scale), std::ceil(r.right / scale),
            std::ceil(r.bottom / scale)};
}

struct CColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;
    bool operator==(const CColor&) const = default;
};

inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kTransparentCColor{0, 0, 0, 0};

// Mouse buttons and modifier keys held during a mouse event. The button values are
// the ones the editor's handlers mask with (0x30E = all five buttons).
enum CButton : int32_t {
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6,
    kSuper = 1 << 7,
    kButton4 = 1 << 8,
    kButton5 = 1 << 9,
    kDoubleClick = 1 << 10,
};
inline constexpr int32_t kAllMouseButtons = kLButton | kMButton | kRButton | kButton4 | kButton5;

struct CButtonState {
    int32_t state = 0;
    CButtonState() = default;
    CButtonState(int32_t s) : state(s) {}
    bool isLeftButton() const { return (state & kLButton) != 0; }
    bool isRightButton() const { return (state & kRButton) != 0; }
    int32_t getButtonState() const { return state & kAllMouseButtons; }
    int32_t getModifierState() const { return state & (kShift | kControl | kAlt | kSuper); }
    operator int32_t() const { return state; }
};

enum CMouseEventResult {
    kMouseEventNotHandled = 0,
    kMouseEventHandled,
    kMouseEventNotImplemented,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents,
    kMouseMoveEventHandledButDontNeedMoreEvents,
};

enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };

// Keys without a character; printable keys arrive as `character` with NoKey.
enum class VirtualKey : uint8_t {
    NoKey = 0,
    Back,
    Tab,
    Return,
    Escape,
    Space,
    End,
    Home,
    Left,
    Up,
    Right,
    Down,
    PageUp,
    PageDown,
    Enter,
    Delete,
};

enum KeyModifier : uint32_t {
    kModifierShift = 1 << 0,
    kModifierAlt = 1 << 1,
    kModifierCommand = 1 << 2, // Ctrl on Linux and Windows
};

struct CKeyEvent {
    char32_t character = 0;
    VirtualKey virt = VirtualKey::NoKey;
    uint32_t modifiers = 0;
};

} // namespace lumigui
