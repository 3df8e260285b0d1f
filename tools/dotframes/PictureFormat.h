#pragma once
// What an input file holds, told by its first bytes rather than its name, so a
// renamed or extension-less file still opens with the right reader.

#include <cstddef>
#include <cstdint>

namespace dotframes {

enum class PictureFormat { Png, Gif, Jpeg, Bmp, Webp, Tiff, Video, Unknown };

// How many leading bytes sniffPictureFormat looks at, at most.
inline constexpr std::size_t kFormatSniffBytes = 16;

// The format the bytes start with. Video covers the containers a video reader
// opens (ISO media / QuickTime "ftyp", Matroska and WebM, AVI, MPEG program
// streams); Unknown for everything else, and for too few bytes.
PictureFormat sniffPictureFormat(const std::uint8_t* bytes, std::size_t count);

// "PNG", "GIF", "JPEG", ...: for messages.
const char* pictureFormatName(PictureFormat format);

} // namespace dotframes
