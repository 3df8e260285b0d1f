/*
 * Builds small RGBA pictures in memory and writes them to disk, as PNG through libpng's simplified
 * write API or as multi-frame GIF through giflib, with raw byte read and write helpers alongside.
 * RgbaPicture keeps its pixels row-major in one vector, and writePng hands that buffer over whole.
 * A GifFrame holds palette indices for a rectangle of the screen plus its delay, disposal and
 * transparency. writeGif writes each frame in turn as a control extension, an image descriptor and
 * then its rows. The writers report failure by returning false.
 */
#pragma once
// Small PNG and GIF files made on the spot for the tests, through libpng and giflib.

#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dotframes::test {

// Each member defaults to 255, so a default Rgba is opaque white; the members sit in the r, g, b,
// a order that PNG_FORMAT_RGBA reads.
struct Rgba {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};
inline constexpr Rgba kWhite{255, 255, 255, 255};
inline constexpr Rgba kBlack{0, 0, 0, 255};
inline constexpr Rgba kClear{0, 0, 0, 0};

struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    // The size is computed in std::size_t so the product is widened before it is multiplied; a 32
    // x 32 picture holds 1024 entries.
    RgbaPicture(int width, int height, Rgba fill = kWhite)
        : width(width), height(height), pixels(std::size_t(width) * height, fill) {}
    // Row-major and unchecked: (3, 2) in a picture 32 wide is entry 2 * 32 + 3 = 67.
    Rgba& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    // The rectangle is half-open, so fillRect(8, 8, 24, 24) paints the 16 x 16 block from 8 to 23
    // on both axes.
    void fillRect(int x0, int y0, int x1, int y1, Rgba colour) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                at(x, y) = colour;
    }
};

inline bool writePng(const std::filesystem::path& path, const RgbaPicture& picture) {
    png_image image;
    // The simplified API needs the struct zeroed, with its version set, before any write call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 makes libpng take rows as packed, width times four bytes apart; a nonzero
    // library result means success.
    return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
}

// indices must hold width * height entries, because writeGif slices one row of width entries per
// line; the delay is in hundredths of a second.
struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices; // width x height palette indices
    int delayHundredths = 10;
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparentIndex = NO_TRANSPARENT_COLOR;
    bool interlaced = false;
};

// Palette: 0 white, 1 black, 2 mid grey, 3 red.
inline bool writeGif(const std::filesystem::path& path, int width, int height,
                     const std::vector<GifFrame>& frames) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr)
        return false;
    // The four entries follow the palette order above, a power-of-two count as GifMakeMapObject
    // takes.
    GifColorType colours[4] = {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {255, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    EGifSetGifVersion(gif, true);
    for (const GifFrame& frame : frames) {
        GraphicsControlBlock control{};
        control.DisposalMode = frame.disposal;
        control.DelayTime = frame.delayHundredths;
        control.TransparentColor = frame.transparentIndex;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        // Once ok turns false, the && skips every later library call, but the loop still walks the
        // remaining frames.
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
        ok = ok && EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height,
                                    frame.interlaced, nullptr) == GIF_OK;
        std::vector<int> order;
        if (frame.interlaced) {
            // Interlaced rows go out in four passes; for a height of 10 the order is 0, 8, 4, 2,
            // 6, 1, 3, 5, 7, 9.
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = start[pass]; row < frame.height; row += step[pass])
                    order.push_back(row);
        } else {
            for (int row = 0; row < frame.height; ++row)
                order.push_back(row);
        }
        for (int row : order) {
            // Each row is copied out of indices into its own buffer, which is then passed to
            // EGifPutLine.
            std::vector<GifPixelType> line(frame.indices.begin() + row * frame.width,
                                           frame.indices.begin() + (row + 1) * frame.width);
            ok = ok && EGifPutLine(gif, line.data(), frame.width) == GIF_OK;
        }
    }
    // The close call is evaluated first, so the file is closed even after an earlier failure.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok;
}

// A frame covering a rectangle in one palette colour.
inline GifFrame solidFrame(int left, int top, int width, int height, std::uint8_t index) {
    GifFrame frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    // Every one of the width * height entries gets the same index.
    frame.indices.assign(std::size_t(width) * height, index);
    return frame;
}

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    // If the file cannot be opened, the result is an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // The temporary stream is closed at the end of the statement, and write errors go unreported.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace dotframes::test
