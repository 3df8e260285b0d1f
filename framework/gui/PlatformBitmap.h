#pragma once
// What the drawing back end does for CBitmap: it decodes PNG files into pixels of its
// own kind (PlatformBitmap, defined by the back end) and tells their size.

#include <memory>
#include <string>

namespace lumigui {

struct PlatformBitmap;

// The decoded pixels of the PNG file at `path` (UTF-8); null when it cannot be read
// or is not a PNG.
std::shared_ptr<const PlatformBitmap> decodePngFile(const std::string& path);
int bitmapPixelWidth(const PlatformBitmap& bitmap);
int bitmapPixelHeight(const PlatformBitmap& bitmap);

} // namespace lumigui
