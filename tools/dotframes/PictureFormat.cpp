/*
 * Identifies a picture format or video container from magic bytes at fixed offsets, testing the
 * formats in turn so the first match wins. pictureFormatName turns the result into text for
 * messages.
 */
#include "PictureFormat.h"

#include <cstring>

namespace dotframes {
namespace {

// The count check comes first, so input shorter than offset plus length is rejected without
// reading past its end.
bool startsWith(const std::uint8_t* bytes, std::size_t count, std::size_t at, const char* text,
                std::size_t length) {
    return count >= at + length && std::memcmp(bytes + at, text, length) == 0;
}

} // namespace

PictureFormat sniffPictureFormat(const std::uint8_t* bytes, std::size_t count) {
    if (startsWith(bytes, count, 0, "\x89PNG\r\n\x1a\n", 8))
        return PictureFormat::Png;
    if (startsWith(bytes, count, 0, "GIF87a", 6) || startsWith(bytes, count, 0, "GIF89a", 6))
        return PictureFormat::Gif;
    if (startsWith(bytes, count, 0, "\xff\xd8\xff", 3))
        return PictureFormat::Jpeg;
    // A BMP needs at least 14 bytes as well as its two-letter mark.
    if (startsWith(bytes, count, 0, "BM", 2) && count >= 14)
        return PictureFormat::Bmp;
    // RIFF files are told apart by the tag at offset 8: WEBP here, AVI in the video test. The
    // deepest test ends at byte 12, within kFormatSniffBytes.
    if (startsWith(bytes, count, 0, "RIFF", 4) && startsWith(bytes, count, 8, "WEBP", 4))
        return PictureFormat::Webp;
    if (startsWith(bytes, count, 0, "II*\0", 4) || startsWith(bytes, count, 0, "MM\0*", 4))
        return PictureFormat::Tiff;
    if (startsWith(bytes, count, 4, "ftyp", 4) ||            // MP4, MOV, M4V, 3GP
        startsWith(bytes, count, 0, "\x1a\x45\xdf\xa3", 4) || // Matroska, WebM
        (startsWith(bytes, count, 0, "RIFF", 4) && startsWith(bytes, count, 8, "AVI ", 4)) ||
        startsWith(bytes, count, 0, "\x00\x00\x01\xba", 4))  // MPEG program stream
        return PictureFormat::Video;
    return PictureFormat::Unknown;
}

const char* pictureFormatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Gif: return "GIF";
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Bmp: return "BMP";
    case PictureFormat::Webp: return "WebP";
    case PictureFormat::Tiff: return "TIFF";
    case PictureFormat::Video: return "video";
    case PictureFormat::Unknown: break;
    }
    return "unknown";
}

} // namespace dotframes
