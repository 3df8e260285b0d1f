#pragma once
// An owned Cairo ARGB image with its drawing context, and the PNG round trip.

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace lumipane::bitmaps {

// Straight (not premultiplied) colour, each channel 0 to 1.
struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

inline constexpr Rgba kBlack{0, 0, 0, 1};
inline constexpr Rgba kWhite{1, 1, 1, 1};

inline Rgba withAlpha(Rgba colour, double alpha) {
    colour.alpha = alpha;
    return colour;
}

class Canvas {
  public:
    // A fully transparent image; a failed allocation leaves ok() false.
    Canvas(int width, int height);
    // Takes ownership of a surface (for example one read from a PNG file).
    explicit Canvas(cairo_surface_t* surface);
    ~Canvas();
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&&) = delete;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool ok() const;
    int width() const;
    int height() const;
    cairo_t* context() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }

    // Pixel (x, y) as straight 8-bit channels; outside the image: transparent black.
    struct Pixel {
        uint8_t red, green, blue, alpha;
    };
    Pixel pixel(int x, int y) const;

    bool writePng(const std::filesystem::path& file, std::string& error) const;
    static Canvas readPng(const std::filesystem::path& file);

  private:
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

void setColour(cairo_t* cr, Rgba colour);
// Fills a pixel-aligned rectangle; with the source operator it replaces what is there.
void fillRect(cairo_t* cr, double x, double y, double width, double height, Rgba colour);
// Adds a closed path: the rectangle with its corners rounded to radius r.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

} // namespace lumipane::bitmaps
