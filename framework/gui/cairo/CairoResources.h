#pragma once
// Cairo objects behind bitmaps and fonts, shared by the Cairo back end only.

#include <cairo.h>
#include <cstddef>
#include <memory>
#include <pixman.h>
#include <string>
#include <string_view>

namespace lumigui {

class CFontDesc;

struct PlatformBitmap {
    cairo_surface_t* surface = nullptr;
    explicit PlatformBitmap(cairo_surface_t* s) : surface(s) {}
    ~PlatformBitmap();
    PlatformBitmap(const PlatformBitmap&) = delete;
    PlatformBitmap& operator=(const PlatformBitmap&) = delete;

    // The image faded to `alpha`. Views keep their alpha for a long time (the LCD
    // contrast), and drawing a faded copy is much cheaper than fading on every draw.
    cairo_surface_t* faded(float alpha) const;
    // The same pixels (faded to `alpha`) for drawing with pixman directly, or null when
    // their format has no pixman twin.
    pixman_image_t* pixmanImage(float alpha) const;

  private:
    struct Faded {
        float alpha;
        cairo_surface_t* surface;
        pixman_image_t* image;
    };
    static constexpr size_t kFadedCopies = 4;
    mutable Faded fadedCopies[kFadedCopies] = {};
    mutable size_t nextCopy = 0;
    mutable pixman_image_t* image = nullptr;
    const Faded* fadedCopy(float alpha) const;
};

// A pixman image over the pixels of an image surface (which must outlive it), or null
// for surfaces of other kinds or formats.
pixman_image_t* pixmanImageOf(cairo_surface_t* surface);

// Selects the face and pixel size of `font` on `cr`.
void applyFont(cairo_t* cr, const CFontDesc& font);

// The coverage of a text drawn by Cairo, kept so that the same text at the same fraction
// of a pixel is drawn again without laying out and compositing each glyph.
struct TextMask {
    cairo_surface_t* surface = nullptr;
    pixman_image_t* image = nullptr;
    // The mask's top-left pixel, relative to the whole-pixel part of the text's origin.
    int left = 0;
    int top = 0;
    TextMask() = default;
    ~TextMask();
    TextMask(const TextMask&) = delete;
    TextMask& operator=(const TextMask&) = delete;
};

// The mask of `utf8` in `font` with its origin at (`fractionX`, `fractionY`), both in
// [0, 1); its image is null when there is no ink. Null when the glyphs carry colour per
// channel (sub-pixel rendering), which a single mask cannot reproduce.
std::shared_ptr<const TextMask> textMask(const CFontDesc& font, std::string_view utf8,
                                         double fractionX, double fractionY);

} // namespace lumigui
