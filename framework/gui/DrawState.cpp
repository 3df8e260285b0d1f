#include "DrawState.h"

#include <cmath>

namespace lumigui {
namespace {

// Whether `rects` lie on whole pixels and no two of them overlap.
bool pixelExactAndDisjoint(const std::vector<CRect>& rects) {
    // Beyond this many the pairwise test costs more than drawing through a general clip.
    constexpr size_t kMaxChecked = 128;
    if (rects.size() > kMaxChecked)
        return false;
    for (size_t i = 0; i < rects.size(); ++i) {
        if (!isWholePixel(rects[i]))
            return false;
        for (size_t k = i + 1; k < rects.size(); ++k)
            if (rects[i].rectOverlap(rects[k]))
                return false;
    }
    return true;
}

// Appends the parts of `rect` that no rectangle of `list` covers yet.
void appendUncovered(std::vector<CRect>& list, const CRect& rect) {
    if (std::none_of(list.begin(), list.end(),
                     [&](const CRect& e) { return e.rectOverlap(rect); })) {
        list.push_back(rect);
        return;
    }
    std::vector<CRect> pending{rect};
    const size_t existing = list.size();
    for (size_t i = 0; i < existing && !pending.empty(); ++i) {
        const CRect& e = list[i];
        std::vector<CRect> next;
        for (const CRect& p : pending) {
            if (!p.rectOverlap(e)) {
                next.push_back(p);
                continue;
            }
            // Above, below, then left and right of `e` within the band it shares with `p`.
            if (p.top < e.top)
                next.emplace_back(p.left, p.top, p.right, e.top);
            if (p.bottom > e.bottom)
                next.emplace_back(p.left, e.bottom, p.right, p.bottom);
            const double top = std::max(p.top, e.top);
            const double bottom = std::min(p.bottom, e.bottom);
            if (p.left < e.left)
                next.emplace_back(p.left, top, e.left, bottom);
            if (p.right > e.right)
                next.emplace_back(e.right, top, p.right, bottom);
        }
        pending = std::move(next);
    }
    list.insert(list.end(), pending.begin(), pending.end());
}

} // namespace

void DrawStateStack::clipToAreas(const std::vector<CRect>& rects) {
    std::vector<CRect> device;
    device.reserve(rects.size());
    for (const CRect& r : rects)
        device.push_back(toDevice(r));
    intersectClip(device);
}

void DrawStateStack::intersectClip(const std::vector<CRect>& deviceRects) {
    State& state = states.back();
    const bool whole = pieces == ClipPieces::WholePixels;
    // The pieces of one rectangle cut by a clip of disjoint pieces are disjoint already;
    // only several rectangles may overlap each other.
    const bool single = deviceRects.size() == 1;
    std::vector<CRect> result;
    for (const CRect& device : deviceRects) {
        const CRect rect = whole ? wholePixels(device) : device;
        if (rect.isEmpty() || (whole && !withinPixelRange(rect)))
            continue;
        if (!state.clipped) {
            if (whole)
                appendUncovered(result, rect);
            else
                result.push_back(rect);
            continue;
        }
        for (size_t i = state.clipBegin; i < state.clipEnd; ++i) {
            CRect piece = rect;
            piece.bound(clipRects[i]);
            if (piece.isEmpty())
                continue;
            if (whole && !single)
                appendUncovered(result, piece);
            else
                result.push_back(piece);
        }
    }
    // Whole-pixel pieces are exact by construction.
    if (!whole)
        state.pixelExact = (!state.clipped || state.pixelExact) && pixelExactAndDisjoint(result);
    state.clipped = true;
    state.clipBegin = clipRects.size();
    clipRects.insert(clipRects.end(), result.begin(), result.end());
    state.clipEnd = clipRects.size();
}

} // namespace lumigui
