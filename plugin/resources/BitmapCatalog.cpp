/*
 * Holds the fixed table of every editor bitmap, with its size in units and its painter, and runs
 * the generator's two passes over it. writeBitmaps draws each entry twice through drawBitmap, at
 * one pixel per unit and at kDoubleDensity, and saves each result as a PNG under its plain name or
 * its "@2x" name. verifyBitmaps later reads the same files back and checks their format and size
 * against the table. Both passes walk the table in the same order and name files the same way, so
 * the two always agree on which files to expect.
 */
#include "BitmapCatalog.h"

#include "BitmapPainters.h"
#include "Canvas.h"

#include <system_error>

namespace lumipane::bitmaps {

namespace {

constexpr BitmapEntry kCatalog[] = {
    {"DisplayTexture.png", 480, 288, paintDisplayTexture},
    {"charset.png", 25, 3360, paintCharset},
    {"main1.png", 448, 240, paintMain1},
    {"main1Dot.png", 28, 15, paintMain1Dot},
    {"main2.png", 448, 240, paintMain2},
    {"main2Dot.png", 28, 12, paintMain2Dot},
    {"btn_main.png", 160, 32, paintMainButton},
    {"btn_menu.png", 160, 32, paintMenuButton},
    {"btn_edit.png", 160, 32, paintEditButton},
    {"menu1.png", 448, 240, paintMenu1},
    {"menu1label.png", 448, 240, paintMenu1Label},
    {"menu2.png", 448, 240, paintMenu2},
    {"menu2label.png", 448, 240, paintMenu2Label},
    {"edtBtn_10.png", 30, 60, paintTextExportButton},
    {"edtBtn_11.png", 30, 60, paintTextImportButton},
    {"txtBtn02.png", 429, 130, paintTextHexButton},
    {"edit1.png", 448, 240, paintEdit1},
    {"editDot.png", 24, 11, paintEditDot},
    {"edtBtn_01.png", 62, 170, paintPageIndicator},
    {"edtBtn_02.png", 30, 60, paintScrollLeftButton},
    {"edtBtn_03.png", 30, 60, paintScrollRightButton},
    {"edtBtn_04.png", 30, 60, paintScrollUpButton},
    {"edtBtn_05.png", 30, 60, paintScrollDownButton},
    {"edtBtn_06.png", 30, 60, paintMirrorButton},
    {"edtBtn_07.png", 30, 60, paintFlipButton},
    {"edtBtn_08.png", 30, 60, paintInvertButton},
    {"edtBtn_09.png", 30, 60, paintClearButton},
    {"edtBtn_13.png", 30, 60, paintPageImportButton},
    {"edtBtn_14.png", 30, 60, paintPageExportButton},
    {"txtBtn01.png", 447, 120, paintPageHexButton},
    {"credit.png", 448, 240, paintCredit},
    {"nFace.png", 4, 28, paintInvisibleFace},
};

} // namespace

std::span<const BitmapEntry> bitmapCatalog() {
    return kCatalog;
}

std::string doubleDensityFileName(std::string_view name) {
    const std::string_view extension = ".png";
    if (name.ends_with(extension))
        name.remove_suffix(extension.size());
    return std::string(name) + "@2x.png";
}

// The canvas is sized in pixels and its context is scaled by the density, so each painter works in
// catalogued units at either density. At density 2 a 30 x 60 key becomes 60 x 120 pixels, and a
// one-unit line is two pixels wide. A canvas that failed to allocate is returned unpainted;
// callers check ok().
Canvas drawBitmap(const BitmapEntry& bitmap, int density) {
    Canvas canvas(bitmap.width * density, bitmap.height * density);
    if (canvas.ok()) {
        cairo_scale(canvas.context(), density, density);
        bitmap.paint(canvas.context());
    }
    return canvas;
}

// Returns at the first failure, leaving any files already written. A directory that already exists
// is no error for create_directories.
bool writeBitmaps(const std::filesystem::path& directory, std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(directory, code);
    if (code) {
        error = "cannot create " + directory.string() + ": " + code.message();
        return false;
    }
    for (const BitmapEntry& bitmap : kCatalog) {
        for (const int density : {1, kDoubleDensity}) {
            const std::string name =
                density == 1 ? std::string(bitmap.name) : doubleDensityFileName(bitmap.name);
            Canvas canvas = drawBitmap(bitmap, density);
            if (!canvas.ok()) {
                error = "drawing " + name + " failed";
                return false;
            }
            if (!canvas.writePng(directory / name, error))
                return false;
        }
    }
    return true;
}

// Nothing is repainted here. The scaled copy of the entry only carries the expected pixel size,
// and Cairo's loader gives an RGB24 surface for a PNG without alpha, which the format check then
// rejects.
bool verifyBitmaps(const std::filesystem::path& directory, std::string& error) {
    for (const BitmapEntry& entry : kCatalog) {
        for (const int density : {1, kDoubleDensity}) {
            const BitmapEntry bitmap{entry.name, entry.width * density, entry.height * density,
                                     entry.paint};
            const std::filesystem::path file =
                directory /
                (density == 1 ? std::string(entry.name) : doubleDensityFileName(entry.name));
            Canvas image = Canvas::readPng(file);
            if (!image.ok()) {
                error = file.string() + " is missing or not a PNG image";
                return false;
            }
            if (cairo_image_surface_get_format(image.surface()) != CAIRO_FORMAT_ARGB32) {
                error = file.string() + " has no alpha channel";
                return false;
            }
            if (image.width() != bitmap.width || image.height() != bitmap.height) {
                error = file.string() + " is " + std::to_string(image.width()) + " x " +
                        std::to_string(image.height()) + ", expected " +
                        std::to_string(bitmap.width) + " x " + std::to_string(bitmap.height);
                return false;
            }
        }
    }
    return true;
}

} // namespace lumipane::bitmaps
