#pragma once
// Translation, alpha and clip of a drawing context, stacked by save and restore. Both
// back ends keep their state here and cut what they draw to clip().

#include "GuiTypes.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace lumigui {

// `r` with each edge rounded to the nearest whole device pixel.
inline CRect wholePixels(const CRect& r) {
    return {std::round(r.left), std::round(r.top), std::round(r.right), std::round(r.bottom)};
}

// Whether all edges of `r` lie near enough to the origin to be drawn as pixels.
inline bool withinPixelRange(const CRect& r) {
    return std::abs(r.left) < 1e8 && std::abs(r.top) < 1e8 && std::abs(r.right) < 1e8 &&
           std::abs(r.bottom) < 1e8;
}

// Whether `v` is a whole number of device pixels, near enough to the origin to be drawn
// (and handed to pixman) as it is.
inline bool isWholePixel(double v) {
    return v == std::floor(v) && std::abs(v) < 1e8;
}

inline bool isWholePixel(const CRect& r) {
    return isWholePixel(r.left) && isWholePixel(r.top) && isWholePixel(r.right) &&
           isWholePixel(r.bottom);
}

class DrawStateStack {
  public:
    // How the clip's pieces are made from the rectangles given to it.
    enum class ClipPieces {
        // As they come, in device coordinates: possibly on fractional pixels, and
        // overlapping where the given rectangles overlap.
        AsGiven,
        // Rounded to whole device pixels and cut so that no two overlap; rectangles too
        // far out to draw are dropped.
        WholePixels,
    };

    struct State {
        float alpha = 1.0f;
        double dx = 0;
        double dy = 0;
        // Whether the clip limits drawing at all.
        bool clipped = false;
        // The clip's pieces lie on whole pixels and do not overlap, so that each of its
        // pixels is drawn once when a call is cut into them.
        bool pixelExact = true;
        // This state's clip: pieces [clipBegin, clipEnd) of the shared list, whose union
        // is the drawable part.
        size_t clipBegin = 0;
        size_t clipEnd = 0;
        // The back end's mark on the state an alpha group pushed; saved states start
        // without it.
        bool groupMark = false;
    };

    // `scale` device pixels per unit, as the back end draws.
    DrawStateStack(double pixelsPerUnit, ClipPieces clipPieces)
        : scale(pixelsPerUnit), pieces(clipPieces) {}

    const State& top() const { return states.back(); }
    State& top() { return states.back(); }
    // The number of states, the base one included.
    size_t depth() const { return states.size(); }

    void save() {
        State next = states.back();
        next.groupMark = false;
        states.push_back(next);
    }
    // Drops the current state, and with it the clip it added; the base state stays.
    void restore() {
        if (states.size() <= 1)
            return;
        states.pop_back();
        clipRects.resize(std::min(clipRects.size(), states.back().clipEnd));
    }

    void translate(double dx, double dy) {
        states.back().dx += dx;
        states.back().dy += dy;
    }
    void multiplyAlpha(float alpha) { states.back().alpha *= std::clamp(alpha, 0.0f, 1.0f); }
    float alpha() const { return states.back().alpha; }

    CRect toDevice(const CRect& r) const {
        const CRect moved = CRect(r).offset(states.back().dx, states.back().dy);
        return scale != 1.0 ? scaledToPixels(moved, scale) : moved;
    }
    CPoint toDevice(const CPoint& p) const {
        return {(p.x + states.back().dx) * scale, (p.y + states.back().dy) * scale};
    }

    // Narrows the clip to `rect` (current coordinates).
    void clipRect(const CRect& rect) { intersectClip({toDevice(rect)}); }
    // Narrows the clip to the union of `rects` (current coordinates).
    void clipToAreas(const std::vector<CRect>& rects);
    // Replaces the current clip by its intersection with the union of `deviceRects`.
    void intersectClip(const std::vector<CRect>& deviceRects);

    bool clipped() const { return states.back().clipped; }
    // The current clip's pieces in device pixels, when clipped() says there is a clip.
    std::span<const CRect> clip() const {
        const State& state = states.back();
        return {clipRects.data() + state.clipBegin, state.clipEnd - state.clipBegin};
    }
    bool clipIsEmpty() const {
        const State& state = states.back();
        return state.clipped && state.clipBegin == state.clipEnd;
    }
    // Whether `device` (device pixels) touches the current clip.
    bool clipTouches(const CRect& device) const {
        if (!states.back().clipped)
            return true;
        return std::any_of(clipRects.begin() + states.back().clipBegin,
                           clipRects.begin() + states.back().clipEnd,
                           [&](const CRect& piece) { return piece.rectOverlap(device); });
    }
    // Whether `rect` (current coordinates) touches the current clip.
    bool needsDrawing(const CRect& rect) const { return clipTouches(toDevice(rect)); }

  private:
    const double scale;
    const ClipPieces pieces;
    std::vector<State> states{State{}};
    std::vector<CRect> clipRects;
};

} // namespace lumigui
