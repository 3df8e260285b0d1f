#include "PngInput.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "SrgbPixels.h"

namespace dotframes {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng reports errors by longjmp back to the setjmp of the phase that is reading;
// the message is kept here. Warnings are not the user's concern.
struct ReadErrors {
    char message[192] = {};
};

void onError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<ReadErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadErrors errors;
    ~Reader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

struct Layout {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0; // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA; 8 bits each
    std::size_t rowBytes = 0;
};

// Phase one: the header, and the transforms that bring every kind of PNG to 8-bit
// grey or RGB, with or without alpha, in sRGB. No C++ object lives across setjmp.
bool readHeader(Reader& reader, std::FILE* file, Layout& layout) {
    if (setjmp(png_jmpbuf(reader.png)) != 0)
        return false;
    png_init_io(reader.png, file);
    // Every chunk's CRC already guards the compressed data, so zlib's second checksum
    // of it only costs time (an eighth of a frame's decoding).
    png_set_option(reader.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    // Any size the caller's limit allows; libpng's own default stops at a million a side.
    png_set_user_limits(reader.png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(reader.png, reader.info);
    layout.width = png_get_image_width(reader.png, reader.info);
    layout.height = png_get_image_height(reader.png, reader.info);
    png_set_expand(reader.png); // palette, low bit depths and tRNS
    png_set_scale_16(reader.png);
    double fileGamma = 0;
    // A picture that declares another gamma is brought to sRGB's by libpng.
    if (png_get_gAMA(reader.png, reader.info, &fileGamma) && fileGamma > 0 &&
        (fileGamma < 0.44 || fileGamma > 0.47))
        png_set_gamma(reader.png, PNG_DEFAULT_sRGB, fileGamma);
    png_set_interlace_handling(reader.png);
    png_read_update_info(reader.png, reader.info);
    layout.channels = png_get_channels(reader.png, reader.info);
    layout.rowBytes = png_get_rowbytes(reader.png, reader.info);
    return true;
}

// Phase two: every row, then the chunks up to IEND, so a file cut short is found.
bool readRows(Reader& reader, png_bytepp rows) {
    if (setjmp(png_jmpbuf(reader.png)) != 0)
        return false;
    png_read_image(reader.png, rows);
    png_read_end(reader.png, nullptr);
    return true;
}

} // namespace

bool hasPngSignature(const std::uint8_t* bytes, std::size_t count) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return count >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

bool readPngFile(const std::filesystem::path& path, Picture& picture, std::string& error) {
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    std::uint8_t head[8] = {};
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head ||
        !hasPngSignature(head, sizeof head)) {
        error = "not a PNG picture";
        return false;
    }
    std::rewind(file.get());

    Reader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader.errors, onError, onWarning);
    if (reader.png != nullptr)
        reader.info = png_create_info_struct(reader.png);
    if (reader.png == nullptr || reader.info == nullptr) {
        error = "not enough memory to read a PNG";
        return false;
    }
    Layout layout;
    if (!readHeader(reader, file.get(), layout)) {
        error = std::string("damaged PNG: ") + reader.errors.message;
        return false;
    }
    if (layout.width == 0 || layout.height == 0) {
        error = "zero-size picture";
        return false;
    }
    if (std::int64_t(layout.width) * layout.height > kMaxPicturePixels) {
        error = "picture too large (" + std::to_string(layout.width) + " x " +
                std::to_string(layout.height) + "; at most " +
                std::to_string(kMaxPicturePixels / (1024 * 1024)) + " megapixels)";
        return false;
    }
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    try {
        pixels.resize(layout.rowBytes * layout.height);
        rows.resize(layout.height);
        picture.lumaAlpha.resize(std::size_t(layout.width) * layout.height * 2);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for a " + std::to_string(layout.width) + " x " +
                std::to_string(layout.height) + " picture";
        return false;
    }
    for (png_uint_32 y = 0; y < layout.height; ++y)
        rows[y] = &pixels[y * layout.rowBytes];
    if (!readRows(reader, rows.data())) {
        error = std::string("damaged or cut short: ") + reader.errors.message;
        return false;
    }
    lumaAlphaFromSrgb(pixels.data(), layout.rowBytes, int(layout.width), int(layout.height),
                      layout.channels, picture.lumaAlpha.data());
    picture.width = int(layout.width);
    picture.height = int(layout.height);
    return true;
}

} // namespace dotframes
