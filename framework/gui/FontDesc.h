#pragma once
// A font by family name and pixel size, resolved through the system's font matching.

#include "BaseObject.h"

#include <string>
#include <string_view>

namespace lumigui {

enum CTxtFace { kNormalFace = 0, kBoldFace = 1 << 1, kItalicFace = 1 << 2 };

class CFontDesc : public CBaseObject {
  public:
    // `size` is in pixels: "Arial" 12 draws text whose em square is 12 pixels high.
    CFontDesc(std::string name, double size, int32_t style = kNormalFace)
        : name(std::move(name)), size(size), style(style) {}
    const std::string& getName() const { return name; }
    double getSize() const { return size; }
    void setSize(double s) { size = s; }
    int32_t getStyle() const { return style; }

  private:
    std::string name;
    double size;
    int32_t style;
};

struct FontMetrics {
    double ascent = 0;
    double descent = 0;
    double lineHeight = 0; // distance between baselines
};

FontMetrics fontMetrics(const CFontDesc& font);
double textWidth(const CFontDesc& font, std::string_view utf8);
// Family the system actually uses for `font` (e.g. "Liberation Sans" for "Arial").
std::string resolvedFamily(const CFontDesc& font);

} // namespace lumigui
