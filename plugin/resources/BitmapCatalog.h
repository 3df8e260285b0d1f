#pragma once
// Every bitmap the editor loads by name, with its size and the function that
// draws it; the generator writes them all and checks them afterwards. Each is also
// drawn at twice the size for screens of twice the pixel density, into the file of
// the same name with "@2x" before ".png" ("charset@2x.png"): the same drawing code
// runs on a canvas scaled by 2, so edges, gradients and captions get the finer pixels.

#include "Canvas.h"

#include <cairo.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace lumipane::bitmaps {

struct BitmapEntry {
    std::string_view name; // the file name the editor asks for
    int width;
    int height;
    void (*paint)(cairo_t* cr); // draws on a transparent image of that size
};

std::span<const BitmapEntry> bitmapCatalog();

// Pixels per unit of the double-density set.
inline constexpr int kDoubleDensity = 2;
// "name.png" gives "name@2x.png".
std::string doubleDensityFileName(std::string_view name);

// Draws `bitmap` at `density` pixels per unit (1 or kDoubleDensity).
Canvas drawBitmap(const BitmapEntry& bitmap, int density);

// Draws every bitmap, in both densities, into `directory` (created if needed). On failure returns
// false with a message in `error`; files already written stay.
bool writeBitmaps(const std::filesystem::path& directory, std::string& error);

// Reads every bitmap of both densities back from `directory` and checks that it is a
// PNG with alpha of the catalogued size (twice that for the double-density set).
bool verifyBitmaps(const std::filesystem::path& directory, std::string& error);

} // namespace lumipane::bitmaps
