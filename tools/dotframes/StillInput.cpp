#include "StillInput.h"

#include <utility>

#include "MediaDecoder.h"

namespace dotframes {
namespace {

// FFmpeg's single-picture demuxers, so the format told by the bytes is the one read.
const char* demuxerFor(PictureFormat format) {
    switch (format) {
    case PictureFormat::Jpeg: return "jpeg_pipe";
    case PictureFormat::Bmp: return "bmp_pipe";
    case PictureFormat::Webp: return "webp_pipe";
    case PictureFormat::Tiff: return "tiff_pipe";
    default: return nullptr;
    }
}

// Turns a picture stored as EXIF `orientation` says (2..8) upright. For each pixel
// of the upright picture, the stored pixel is found from where it lands.
void turnUpright(Picture& picture, int orientation) {
    const int w = picture.width, h = picture.height;
    const bool swaps = orientation >= 5;
    const int outWidth = swaps ? h : w, outHeight = swaps ? w : h;
    std::vector<std::uint16_t> turned(picture.lumaAlpha.size());
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;                      // mirrored
            case 3: sx = w - 1 - x, sy = h - 1 - y; break;      // upside down
            case 4: sy = h - 1 - y; break;                      // mirrored upside down
            case 5: sx = y, sy = x; break;                      // transposed
            case 6: sx = y, sy = h - 1 - x; break;              // wants a quarter turn clockwise
            case 7: sx = w - 1 - y, sy = h - 1 - x; break;      // transversed
            case 8: sx = w - 1 - y, sy = x; break;              // wants a quarter turn anticlockwise
            default: break;
            }
            const std::size_t from = (std::size_t(sy) * std::size_t(w) + std::size_t(sx)) * 2;
            const std::size_t to = (std::size_t(y) * std::size_t(outWidth) + std::size_t(x)) * 2;
            turned[to] = picture.lumaAlpha[from];
            turned[to + 1] = picture.lumaAlpha[from + 1];
        }
    }
    picture.lumaAlpha = std::move(turned);
    picture.width = outWidth;
    picture.height = outHeight;
}

} // namespace

bool canReadStill(PictureFormat format) { return demuxerFor(format) != nullptr; }

bool readStillFile(const std::filesystem::path& path, PictureFormat format, Picture& picture,
                   std::string& error) {
    const char* demuxer = demuxerFor(format);
    if (demuxer == nullptr) {
        error = std::string("not a picture this build reads (") + pictureFormatName(format) + ")";
        return false;
    }
    auto decoder = MediaDecoder::open(path, demuxer, error);
    if (!decoder)
        return false;
    switch (decoder->decode(error)) {
    case MediaDecoder::Step::Frame: break;
    case MediaDecoder::Step::End:
        error = std::string("damaged or cut short: no picture in the ") +
                pictureFormatName(format) + " file";
        return false;
    case MediaDecoder::Step::Failed: return false;
    }
    if (!decoder->convert(picture, error))
        return false;
    const int orientation = format == PictureFormat::Jpeg ? decoder->frameOrientation() : 1;
    if (orientation > 1)
        turnUpright(picture, orientation);
    return true;
}

} // namespace dotframes
