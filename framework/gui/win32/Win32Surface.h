#pragma once
// What the Windows frame paints into: the frame's pending areas drawn into 0xAARRGGBB
// pixels, rows top-down.

#include "GuiTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumigui {

class CFrame;

class Win32Surface {
  public:
    virtual ~Win32Surface() = default;
    // Paints the frame's pending areas; returns them in frame units.
    virtual std::vector<CRect> paint(CFrame& frame) = 0;
    virtual const uint32_t* pixels() const = 0;
    // Words from one row to the next.
    virtual int stride() const = 0;
};

// Null when no surface of that size can be made.
std::unique_ptr<Win32Surface> createWin32Surface(int width, int height, double scale);

} // namespace lumigui
