#pragma once
// Still pictures other than PNG and GIF: JPEG (turned upright as its EXIF
// orientation says), BMP, WebP and TIFF, brought to the same linear luminance and
// alpha as a PNG of the same picture.

#include <filesystem>
#include <string>

#include "Picture.h"
#include "PictureFormat.h"

namespace dotframes {

// True when this build can read pictures of `format`.
bool canReadStill(PictureFormat format);

// Reads the whole picture (the first page or frame of a multi-page file); false
// with the reason in `error` (damaged or cut short, zero-size, larger than
// kMaxPicturePixels, a format this build cannot read, unreadable file).
bool readStillFile(const std::filesystem::path& path, PictureFormat format, Picture& picture,
                   std::string& error);

} // namespace dotframes
