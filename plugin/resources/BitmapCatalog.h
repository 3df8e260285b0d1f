#pragma once
// Every bitmap the editor loads by name, with its size and the function that
// draws it; the generator writes them all and checks them afterwards.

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

// Draws every bitmap into `directory` (created if needed). On failure returns
// false with a message in `error`; files already written stay.
bool writeBitmaps(const std::filesystem::path& directory, std::string& error);

// Reads every bitmap back from `directory` and checks that it is a PNG with
// alpha of the catalogued size.
bool verifyBitmaps(const std::filesystem::path& directory, std::string& error);

} // namespace lumipane::bitmaps
