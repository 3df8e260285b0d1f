#pragma once
// Reading the generated bitmaps back for the tests.

#include "Canvas.h"

#include <string>

namespace lumipane::bitmaps::testing {

inline Canvas loadResource(const std::string& name) {
    return Canvas::readPng(std::string(LUMIPANE_RESOURCES_DIR) + "/" + name);
}

inline int alphaAt(const Canvas& image, int x, int y) {
    return image.pixel(x, y).alpha;
}

// True when every pixel of the rectangle has alpha 0.
inline bool fullyTransparent(const Canvas& image, int x, int y, int width, int height) {
    for (int py = y; py < y + height; ++py)
        for (int px = x; px < x + width; ++px)
            if (image.pixel(px, py).alpha != 0)
                return false;
    return true;
}

inline bool sameSlices(const Canvas& image, int sliceHeight, int a, int b) {
    for (int y = 0; y < sliceHeight; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            Canvas::Pixel p = image.pixel(x, a * sliceHeight + y);
            Canvas::Pixel q = image.pixel(x, b * sliceHeight + y);
            if (p.red != q.red || p.green != q.green || p.blue != q.blue || p.alpha != q.alpha)
                return false;
        }
    }
    return true;
}

// Smallest rectangle holding every pixel with alpha above `threshold` inside
// the search area; empty (right < left) when there is none.
struct InkBox {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
    bool empty() const { return right < left; }
};

inline InkBox inkBox(const Canvas& image, int x, int y, int width, int height, int threshold) {
    InkBox box;
    for (int py = y; py < y + height; ++py) {
        for (int px = x; px < x + width; ++px) {
            if (image.pixel(px, py).alpha > threshold) {
                box.left = std::min(box.left, px);
                box.right = std::max(box.right, px);
                box.top = std::min(box.top, py);
                box.bottom = std::max(box.bottom, py);
            }
        }
    }
    return box;
}

} // namespace lumipane::bitmaps::testing
