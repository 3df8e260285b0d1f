#include "PngInput.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace dotframes {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

bool hasPngSignature(const std::uint8_t* bytes, std::size_t count) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return count >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

bool readPngFile(const std::filesystem::path& path, Picture& picture, std::string& error) {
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

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file.get())) {
        error = std::string("damaged PNG: ") + image.message;
        return false;
    }
    const auto finishWith = [&](std::string reason) {
        png_image_free(&image);
        error = std::move(reason);
        return false;
    };
    if (image.width == 0 || image.height == 0)
        return finishWith("zero-size picture");
    if (std::int64_t(image.width) * image.height > kMaxPicturePixels)
        return finishWith("picture too large (" + std::to_string(image.width) + " x " +
                          std::to_string(image.height) + "; at most " +
                          std::to_string(kMaxPicturePixels / (1024 * 1024)) + " megapixels)");
    image.format = PNG_FORMAT_LINEAR_Y_ALPHA;
    try {
        picture.lumaAlpha.resize(std::size_t(image.width) * image.height * 2);
    } catch (const std::bad_alloc&) {
        return finishWith("not enough memory for a " + std::to_string(image.width) + " x " +
                          std::to_string(image.height) + " picture");
    }
    if (!png_image_finish_read(&image, nullptr, picture.lumaAlpha.data(), 0, nullptr)) {
        // finish_read frees the image's internals on failure.
        error = std::string("damaged or cut short: ") + image.message;
        return false;
    }
    picture.width = int(image.width);
    picture.height = int(image.height);
    return true;
}

} // namespace dotframes
