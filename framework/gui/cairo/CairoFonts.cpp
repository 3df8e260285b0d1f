#include "CairoResources.h"
#include "FontDesc.h"
#include "TextMeasureKey.h"

#include <cairo-ft.h>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

namespace lumigui {
namespace {

struct ResolvedFace {
    cairo_font_face_t* face = nullptr;
    std::string family;
};

// Faces live for the whole process: there are few of them and views share them.
const ResolvedFace& resolve(const CFontDesc& font) {
    static std::map<std::pair<std::string, int32_t>, ResolvedFace> cache;
    const auto key = std::make_pair(font.getName(), font.getStyle());
    if (auto it = cache.find(key); it != cache.end())
        return it->second;

    ResolvedFace resolved;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(font.getName().c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT,
                        (font.getStyle() & kBoldFace) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT,
                        (font.getStyle() & kItalicFace) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Metric aliases map "Arial" to "Liberation Sans" when Arial itself is absent.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
            resolved.family = reinterpret_cast<const char*>(family);
        resolved.face = cairo_ft_font_face_create_for_pattern(match);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    if (!resolved.face || cairo_font_face_status(resolved.face) != CAIRO_STATUS_SUCCESS) {
        if (resolved.face)
            cairo_font_face_destroy(resolved.face);
        resolved.face = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                                   CAIRO_FONT_WEIGHT_NORMAL);
    }
    return cache.emplace(key, resolved).first->second;
}

cairo_t* measuringContext() {
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    return cr;
}

} // namespace

void applyFont(cairo_t* cr, const CFontDesc& font) {
    cairo_set_font_face(cr, resolve(font).face);
    cairo_set_font_size(cr, font.getSize());
}

// Text views measure on every draw; the answers for the same font and text never change.
// Bounded so that ever new texts (a scrolling message) cannot grow it without end.
constexpr size_t kMeasureCacheSize = 1024;

FontMetrics fontMetrics(const CFontDesc& font) {
    static std::map<std::tuple<std::string, int32_t, double>, FontMetrics> cache;
    const auto key = std::make_tuple(font.getName(), font.getStyle(), font.getSize());
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    cairo_t* cr = measuringContext();
    applyFont(cr, font);
    cairo_font_extents_t e;
    cairo_font_extents(cr, &e);
    if (cache.size() >= kMeasureCacheSize)
        cache.clear();
    return cache.emplace(key, FontMetrics{e.ascent, e.descent, e.height}).first->second;
}

double textWidth(const CFontDesc& font, std::string_view utf8) {
    if (utf8.empty())
        return 0;
    static std::unordered_map<std::string, double> cache;
    std::string key = textMeasureKey(font, utf8);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    cairo_t* cr = measuringContext();
    applyFont(cr, font);
    const std::string text(utf8);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    if (cache.size() >= kMeasureCacheSize)
        cache.clear();
    cache.emplace(std::move(key), e.x_advance);
    return e.x_advance;
}

TextMask::~TextMask() {
    if (image)
        pixman_image_unref(image);
    if (surface)
        cairo_surface_destroy(surface);
}

namespace {

// Whether every pixel of `surface` (ARGB32) has equal channels, as grey-scale text has.
bool coverageIsGrey(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            if (((p >> 16) & 0xFF) != a || ((p >> 8) & 0xFF) != a || (p & 0xFF) != a)
                return false;
        }
    }
    return true;
}

// An A8 copy of the alpha of `surface` (ARGB32), which it destroys: pixman composites a
// colour through an A8 mask much faster than through a colour image.
cairo_surface_t* alphaOnly(cairo_surface_t* surface) {
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_surface_flush(alpha);
    const unsigned char* from = cairo_image_surface_get_data(surface);
    unsigned char* to = cairo_image_surface_get_data(alpha);
    if (from && to) {
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                from + y * cairo_image_surface_get_stride(surface));
            for (int x = 0; x < width; ++x)
                to[y * cairo_image_surface_get_stride(alpha) + x] =
                    static_cast<unsigned char>(row[x] >> 24);
        }
    }
    cairo_surface_mark_dirty(alpha);
    cairo_surface_destroy(surface);
    return alpha;
}

std::shared_ptr<const TextMask> makeTextMask(const CFontDesc& font, const std::string& text,
                                             double fractionX, double fractionY) {
    cairo_t* measure = measuringContext();
    applyFont(measure, font);
    cairo_text_extents_t ink;
    cairo_text_extents(measure, text.c_str(), &ink);
    auto mask = std::make_shared<TextMask>();
    if (ink.width <= 0 || ink.height <= 0)
        return mask;
    // Glyphs land on whole pixels and anti-aliasing spreads a little: a margin keeps
    // every touched pixel inside.
    constexpr double kMargin = 2;
    const double left = std::floor(fractionX + ink.x_bearing) - kMargin;
    const double top = std::floor(fractionY + ink.y_bearing) - kMargin;
    const double width = std::ceil(fractionX + ink.x_bearing + ink.width) + kMargin - left;
    const double height = std::ceil(fractionY + ink.y_bearing + ink.height) + kMargin - top;
    // A huge text (a giant font, an endless line) is left to Cairo, which draws only the
    // part inside the target instead of a mask of all of it.
    constexpr double kMaxMaskPixels = 1 << 20;
    if (!(width * height <= kMaxMaskPixels && std::abs(left) < 1e6 && std::abs(top) < 1e6))
        return nullptr;
    mask->left = static_cast<int>(left);
    mask->top = static_cast<int>(top);
    mask->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                               static_cast<int>(height));
    cairo_t* cr = cairo_create(mask->surface);
    applyFont(cr, font);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_move_to(cr, fractionX - mask->left, fractionY - mask->top);
    cairo_show_text(cr, text.c_str());
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!drawn || !coverageIsGrey(mask->surface))
        return nullptr;
    mask->surface = alphaOnly(mask->surface);
    mask->image = pixmanImageOf(mask->surface);
    return mask->image ? mask : nullptr;
}

} // namespace

std::shared_ptr<const TextMask> textMask(const CFontDesc& font, std::string_view utf8,
                                         double fractionX, double fractionY) {
    // Bounded like the measurements; a cleared entry lives on while a caller holds it.
    static std::unordered_map<std::string, std::shared_ptr<const TextMask>> cache;
    const int32_t style = font.getStyle();
    const double size = font.getSize();
    std::string key;
    key.append(font.getName()).push_back('\0');
    key.append(reinterpret_cast<const char*>(&style), sizeof style);
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key.append(reinterpret_cast<const char*>(&fractionX), sizeof fractionX);
    key.append(reinterpret_cast<const char*>(&fractionY), sizeof fractionY);
    key.append(utf8);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    auto mask = makeTextMask(font, std::string(utf8), fractionX, fractionY);
    // Masks are larger than measurements, so fewer of them are kept.
    constexpr size_t kTextMaskCacheSize = 256;
    if (cache.size() >= kTextMaskCacheSize)
        cache.clear();
    cache.emplace(std::move(key), mask);
    return mask;
}

std::string resolvedFamily(const CFontDesc& font) {
    return resolve(font).family;
}

} // namespace lumigui
