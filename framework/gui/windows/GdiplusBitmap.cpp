/*
 * Decodes PNG files into premultiplied 0xAARRGGBB pixels through GDI+, and keeps faded copies of
 * them for translucent drawing. decodePngFile reads the file into memory, checks the signature,
 * decodes from a memory stream and premultiplies; faded caches scaled copies in a ring of slots.
 */
#include "Gdiplus.h"
#include "GdiplusResources.h"
#include "PlatformBitmap.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <shlwapi.h>

namespace lumigui {
namespace {

// Whole files only, through a wide path; the decoder reads from memory, so the file is
// neither kept open nor locked while the bitmap lives.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes) {
    FILE* file = _wfopen(widen(path).c_str(), L"rb");
    if (!file)
        return false;
    // Reads 64 KiB at a time until fread returns zero; only a read error, not end of file, makes
    // the read fail.
    unsigned char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool isPng(const std::vector<unsigned char>& bytes) {
    // Files shorter than eight bytes are rejected before memcmp could read past them.
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= sizeof signature && std::memcmp(bytes.data(), signature, 8) == 0;
}

} // namespace

std::shared_ptr<const PlatformBitmap> decodePngFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    // GDI+ reads other formats too; only PNG files are bitmaps here, as on Linux.
    if (!readFile(path, bytes) || !isPng(bytes) || !gdiplusReady())
        return nullptr;
    IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
    if (!stream)
        return nullptr;
    std::shared_ptr<PlatformBitmap> result;
    {
        Gdiplus::Bitmap decoded(stream);
        const int width = static_cast<int>(decoded.GetWidth());
        const int height = static_cast<int>(decoded.GetHeight());
        Gdiplus::Rect all(0, 0, width, height);
        // A failed decode, a zero width or height or a failed LockBits leaves result null.
        Gdiplus::BitmapData data{};
        // Straight alpha, premultiplied below with the rounding the Linux decoder uses.
        if (decoded.GetLastStatus() == Gdiplus::Ok && width > 0 && height > 0 &&
            decoded.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) ==
                Gdiplus::Ok) {
            result = std::make_shared<PlatformBitmap>();
            result->width = width;
            result->height = height;
            result->pixels.resize(size_t(width) * size_t(height));
            for (int y = 0; y < height; ++y) {
                // Stride is in bytes and may exceed width * 4, so each row is found from Scan0 by
                // a byte offset.
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const unsigned char*>(data.Scan0) + ptrdiff_t(y) * data.Stride);
                uint32_t* out = result->pixels.data() + size_t(y) * size_t(width);
                for (int x = 0; x < width; ++x) {
                    const uint32_t p = row[x];
                    const uint32_t a = p >> 24;
                    // Opaque pixels keep their value; the others have each colour channel
                    // multiplied by their alpha through mul8.
                    out[x] = a == 255 ? p
                                      : (a << 24) | (mul8((p >> 16) & 0xFF, a) << 16) |
                                            (mul8((p >> 8) & 0xFF, a) << 8) | mul8(p & 0xFF, a);
                }
            }
            decoded.UnlockBits(&data);
        }
    }
    stream->Release();
    return result;
}

int bitmapPixelWidth(const PlatformBitmap& bitmap) {
    return bitmap.width;
}

int bitmapPixelHeight(const PlatformBitmap& bitmap) {
    return bitmap.height;
}

const uint32_t* PlatformBitmap::faded(float alpha) const {
    for (const Faded& copy : fadedCopies)
        if (copy.alpha == alpha && !copy.pixels.empty())
            return copy.pixels.data();
    // The alpha as the 8-bit factor a solid mask of it composites with.
    const uint32_t factor =
        static_cast<uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 65535.0f)) >> 8;
    // Alpha 0.5 gives lround(32767.5) = 32768, shifted to 128; alpha 1 gives 255. Slots are
    // overwritten in turn, so a pointer returned earlier stays valid only until its slot is
    // reused.
    Faded& slot = fadedCopies[nextCopy];
    nextCopy = (nextCopy + 1) % kFadedCopies;
    slot.alpha = alpha;
    slot.pixels.resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        slot.pixels[i] = scalePixel(pixels[i], factor);
    return slot.pixels.data();
}

} // namespace lumigui
