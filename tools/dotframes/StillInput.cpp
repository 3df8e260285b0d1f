#include "StillInput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Files.h"
#include "MediaDecoder.h"

namespace dotframes {
namespace {

// FFmpeg's single-picture demuxers, so the format told by the bytes is the one read.
const char* demuxerFor(PictureFormat format) {
    switch (format) {
    case PictureFormat::Jpeg:
        return "jpeg_pipe";
    case PictureFormat::Bmp:
        return "bmp_pipe";
    case PictureFormat::Webp:
        return "webp_pipe";
    case PictureFormat::Tiff:
        return "tiff_pipe";
    default:
        return nullptr;
    }
}

// Where an upright pixel (x, y) comes from in a picture of w x h stored as EXIF
// orientation 1..8 says: x and y swap for 5..8, then either may count from the far
// edge. Written as EXIF's table: 2 mirrored, 3 upside down, 4 mirrored upside down,
// 5 transposed, 6 stored a quarter turn anticlockwise, 7 transversed, 8 stored a
// quarter turn clockwise.
struct Orientation {
    bool swap, flipX, flipY; // flips apply to the stored picture's axes
};
constexpr Orientation kOrientations[9] = {
    {false, false, false}, {false, false, false}, {false, true, false},
    {false, true, true},   {false, false, true},  {true, false, false},
    {true, false, true},   {true, true, true},    {true, true, false}};

// Turns a picture stored as EXIF `orientation` says (2..8) upright.
void turnUpright(Picture& picture, int orientation) {
    const Orientation turn = kOrientations[orientation];
    const int w = picture.width, h = picture.height;
    const int outWidth = turn.swap ? h : w, outHeight = turn.swap ? w : h;
    std::vector<std::uint16_t> turned(picture.lumaAlpha.size());
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            int sx = turn.swap ? y : x, sy = turn.swap ? x : y;
            if (turn.flipX)
                sx = w - 1 - sx;
            if (turn.flipY)
                sy = h - 1 - sy;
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

bool canReadStill(PictureFormat format) {
    return demuxerFor(format) != nullptr;
}

bool readStillFile(const std::filesystem::path& path, PictureFormat format, Picture& picture,
                   std::string& error) {
    const char* demuxer = demuxerFor(format);
    if (demuxer == nullptr) {
        error = std::string("not a picture this build reads (") + pictureFormatName(format) + ")";
        return false;
    }
    std::FILE* file = dotreel::openInput(path);
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    auto decoder = MediaDecoder::open(file, nullptr, 0, demuxer, error);
    if (!decoder)
        return false;
    switch (decoder->decode(error)) {
    case MediaDecoder::Step::Frame:
        break;
    case MediaDecoder::Step::End:
        error = std::string("damaged or cut short: no picture in the ") +
                pictureFormatName(format) + " file";
        return false;
    case MediaDecoder::Step::Failed:
        return false;
    }
    if (!decoder->convert(picture, error))
        return false;
    const int orientation = format == PictureFormat::Jpeg ? decoder->frameOrientation() : 1;
    if (orientation > 1)
        turnUpright(picture, orientation);
    return true;
}

} // namespace dotframes
