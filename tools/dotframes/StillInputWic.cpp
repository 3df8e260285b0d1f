// JPEG, BMP, TIFF (and WebP where Windows has its codec) through the Windows Imaging
// Component. WIC leaves a JPEG's EXIF orientation to the caller, so it is read from
// the file's bytes here and applied to the pixels.
#include "StillInput.h"

#include <cerrno>
#include <cstring>

#include "WicDecoder.h"

namespace dotframes {
namespace {

// How far into a JPEG the EXIF block is looked for: it comes right after the start
// marker, before any image data.
constexpr std::size_t kExifSearchBytes = 128 * 1024;

std::uint16_t read16(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
}

std::uint32_t read32(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                           std::uint32_t(p[2]) << 8 | p[3]
                     : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 |
                           std::uint32_t(p[1]) << 8 | p[0];
}

// The orientation tag (274) of the first image directory of an EXIF block, 1..8;
// 1 when there is none or the block is damaged.
int orientationInExif(const std::uint8_t* tiff, std::size_t size) {
    if (size < 8)
        return 1;
    const bool bigEndian = tiff[0] == 'M';
    if (!(tiff[0] == tiff[1] && (tiff[0] == 'M' || tiff[0] == 'I')))
        return 1;
    const std::uint32_t directory = read32(tiff + 4, bigEndian);
    if (directory > size - 2)
        return 1;
    const std::uint16_t entries = read16(tiff + directory, bigEndian);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = std::size_t(directory) + 2 + std::size_t(i) * 12;
        if (at + 12 > size)
            break;
        if (read16(tiff + at, bigEndian) == 274 && read16(tiff + at + 2, bigEndian) == 3) {
            const int value = read16(tiff + at + 8, bigEndian);
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

// The EXIF orientation of a JPEG's bytes: the segments before the image data are
// walked to the APP1 block that starts "Exif".
int jpegOrientation(const std::vector<std::uint8_t>& bytes) {
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan
            break;
        const std::size_t length = std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        if (length < 2 || at + 2 + length > bytes.size())
            break;
        const std::uint8_t* body = &bytes[at + 4];
        const std::size_t bodySize = length - 2;
        if (marker == 0xE1 && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0)
            return orientationInExif(body + 6, bodySize - 6);
        at += 2 + length;
    }
    return 1;
}

// The RGBA picture turned upright as EXIF `orientation` says.
void applyOrientation(int orientation, std::vector<std::uint8_t>& rgba, int& width, int& height) {
    if (orientation <= 1 || orientation > 8)
        return;
    const int w = width, h = height;
    const bool swapped = orientation >= 5;
    const int outWidth = swapped ? h : w;
    std::vector<std::uint8_t> out(rgba.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int dx = x, dy = y;
            switch (orientation) {
            case 2:
                dx = w - 1 - x;
                break;
            case 3:
                dx = w - 1 - x, dy = h - 1 - y;
                break;
            case 4:
                dy = h - 1 - y;
                break;
            case 5:
                dx = y, dy = x;
                break;
            case 6:
                dx = h - 1 - y, dy = x;
                break;
            case 7:
                dx = h - 1 - y, dy = w - 1 - x;
                break;
            case 8:
                dx = y, dy = w - 1 - x;
                break;
            default:
                break;
            }
            std::memcpy(&out[(std::size_t(dy) * outWidth + dx) * 4],
                        &rgba[(std::size_t(y) * w + x) * 4], 4);
        }
    }
    rgba.swap(out);
    if (swapped)
        std::swap(width, height);
}

} // namespace

bool canReadStill(PictureFormat format) {
    switch (format) {
    case PictureFormat::Png:
    case PictureFormat::Jpeg:
    case PictureFormat::Bmp:
    case PictureFormat::Tiff:
        return true;
    case PictureFormat::Webp: {
        // Only where the WebP codec is installed (Windows 10 and later, from the Store).
        wic::ComScope com;
        wic::ComPtr<IWICImagingFactory> factory;
        wic::ComPtr<IWICBitmapDecoder> decoder;
        return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_PPV_ARGS(&factory))) &&
               SUCCEEDED(factory->CreateDecoder(GUID_ContainerFormatWebp, nullptr, &decoder));
    }
    default:
        return false;
    }
}

bool readStillFile(const std::filesystem::path& path, PictureFormat format, Picture& picture,
                   std::string& error) {
    if (!canReadStill(format)) {
        error = std::string(pictureFormatName(format)) + " pictures cannot be read on this system";
        return false;
    }
    int orientation = 1;
    if (format == PictureFormat::Jpeg) {
        std::vector<std::uint8_t> head(kExifSearchBytes);
        errno = 0;
        const long got = wic::readHead(path, head.data(), head.size());
        if (got < 0) {
            error = std::strerror(errno);
            return false;
        }
        head.resize(std::size_t(got));
        orientation = jpegOrientation(head);
    }
    wic::DecodedFile file;
    wic::ComPtr<IWICBitmapFrameDecode> frame;
    if (!wic::openDecodedFile(path, file, error))
        return false;
    const HRESULT result = file.decoder->GetFrame(0, &frame);
    if (FAILED(result)) {
        error = wic::reasonFor(result);
        return false;
    }
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    if (!wic::copyRgba(*file.factory.Get(), *frame.Get(), width, height, rgba, error))
        return false;
    applyOrientation(orientation, rgba, width, height);
    return wic::pictureFromRgba(rgba, width, height, wic::hasGreyPixels(*frame.Get()), picture,
                                error);
}

} // namespace dotframes
