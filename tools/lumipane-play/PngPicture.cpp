#include "PngPicture.h"

#include "PictureFile.h"

#include <csetjmp>
#include <png.h>

namespace lumipane::play {
namespace {

// libpng reports through longjmp; the state it needs stays out of the C++ frames.
bool encode(std::FILE* file, const std::vector<uint32_t>& pixels, int width, int height, int scale,
            std::vector<png_byte>& row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    // Fast compression: the pictures are flat areas that compress well anyway.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, png_uint_32(width * scale), png_uint_32(height * scale), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_byte* out = row.data();
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            for (int k = 0; k < scale; ++k) {
                *out++ = png_byte(p >> 16);
                *out++ = png_byte(p >> 8);
                *out++ = png_byte(p);
            }
        }
        for (int k = 0; k < scale; ++k)
            png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePngPicture(const std::string& path, const std::vector<uint32_t>& pixels, int width,
                     int height, int scale, bool replace, std::string& error) {
    if (width <= 0 || height <= 0 || scale < 1 || pixels.size() != size_t(width) * size_t(height)) {
        error = "no picture to write";
        return false;
    }
    if (!replace && pathExists(path)) {
        error = "exists already (give --force to replace it)";
        return false;
    }
    PendingFile file(path, error);
    if (!file.stream())
        return false;
    std::vector<png_byte> row(size_t(width) * size_t(scale) * 3);
    if (!encode(file.stream(), pixels, width, height, scale, row)) {
        error = "the PNG could not be encoded";
        return false;
    }
    return file.commit(replace, error);
}

} // namespace lumipane::play
