/*
 * Reads the player's PNG and GIF files back through libpng and giflib. readPng has libpng's
 * simplified reader convert whatever it can read into packed 8-bit RGB, then packs each three
 * bytes into one 0xRRGGBB value. decodeGif slurps the whole GIF into memory, then copies the
 * logical screen, the global palette and, for each image, its rectangle, local palette, graphic
 * control values and index raster into the caller's GifFile. Failure shows as an empty Picture or
 * as false; on failure decodeGif does not touch the caller's GifFile.
 */
#include "PictureDecoding.h"

#include <gif_lib.h>
#include <png.h>

#include <memory>

namespace lumipane::play {

Picture readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // The format is set after begin_read, so finish_read converts to three bytes a pixel whatever
    // the file stores; PNG_IMAGE_SIZE then sizes the buffer for that format, and stride 0 means
    // packed rows.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        return picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        picture.rgb.push_back(uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 |
                              bytes[i + 2]);
    return picture;
}

bool decodeGif(const std::string& path, GifFile& out) {
    int error = 0;
    // The deleter closes the decoder on every return, including a failed DGifSlurp; it skips the
    // null handle a failed open gives.
    std::unique_ptr<GifFileType, void (*)(GifFileType*)> file(
        DGifOpenFileName(path.c_str(), &error), [](GifFileType* g) {
            if (g)
                DGifCloseFile(g, nullptr);
        });
    GifFileType* gif = file.get();
    if (!gif || DGifSlurp(gif) != GIF_OK)
        return false;
    out = GifFile{};
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.background = gif->SBackGroundColor;
    const auto colorsOf = [](const ColorMapObject* map) {
        std::vector<uint32_t> colors;
        for (int i = 0; map && i < map->ColorCount; ++i) {
            const GifColorType c = map->Colors[i];
            colors.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
        }
        return colors;
    };
    out.palette = colorsOf(gif->SColorMap);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        GifImage image;
        image.left = saved.ImageDesc.Left;
        image.top = saved.ImageDesc.Top;
        image.width = saved.ImageDesc.Width;
        image.height = saved.ImageDesc.Height;
        image.localPalette = saved.ImageDesc.ColorMap != nullptr;
        image.palette = colorsOf(saved.ImageDesc.ColorMap);
        GraphicsControlBlock control{};
        // Preset to NO_TRANSPARENT_COLOR, the same -1 that GifImage uses for no transparency; the
        // call's result is not checked.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        image.delayCs = control.DelayTime;
        image.transparent = control.TransparentColor;
        image.disposal = control.DisposalMode;
        // After DGifSlurp, RasterBits holds width × height indices, one byte each, row by row.
        image.indices.assign(saved.RasterBits,
                             saved.RasterBits + size_t(image.width) * size_t(image.height));
        out.images.push_back(std::move(image));
    }
    return true;
}

} // namespace lumipane::play
