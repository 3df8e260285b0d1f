#pragma once
// The key under which a drawing back end caches a text's measured width.

#include "FontDesc.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lumigui {

// The face, style and size go in as raw bytes, then the text: formatting the
// numbers would cost more than the look-up saves.
inline std::string textMeasureKey(const CFontDesc& font, std::string_view utf8) {
    const int32_t style = font.getStyle();
    const double size = font.getSize();
    std::string key;
    key.reserve(font.getName().size() + 1 + sizeof style + sizeof size + utf8.size());
    key.append(font.getName()).push_back('\0');
    key.append(reinterpret_cast<const char*>(&style), sizeof style);
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key.append(utf8);
    return key;
}

} // namespace lumigui
