/*
 * Resolves toolkit font descriptions to Cairo faces through fontconfig and measures text with
 * them. resolve matches a family and style once and keeps the face; applyFont sets that face and
 * the size on a context. fontMetrics and textWidth apply the font to a private 1-by-1 context to
 * measure. Their caches are emptied whole when they reach kMeasureCacheSize entries, rather than
 * losing single entries.
 */
#include "CairoResources.h"
#include "FontDesc.h"

#include <cairo-ft.h>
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
    // Size is not part of the key: one face serves every size, which applyFont sets separately.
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
    // Fills in default values for any property the pattern left unset before matching.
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
    // When nothing matches or the face is in an error state, Cairo's own sans-serif face stands
    // in, so applyFont is always given a face.
    if (!resolved.face || cairo_font_face_status(resolved.face) != CAIRO_STATUS_SUCCESS) {
        if (resolved.face)
            cairo_font_face_destroy(resolved.face);
        resolved.face = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                                   CAIRO_FONT_WEIGHT_NORMAL);
    }
    // Returning a reference is sound because std::map elements do not move when others are
    // inserted.
    return cache.emplace(key, resolved).first->second;
}

cairo_t* measuringContext() {
    // A one-pixel, alpha-only surface is enough, because measuring needs a context with the font
    // set, not a place to draw.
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
    // Cairo's height is its recommended distance from one baseline to the next, not ascent plus
    // descent.
    return cache.emplace(key, FontMetrics{e.ascent, e.descent, e.height}).first->second;
}

double textWidth(const CFontDesc& font, std::string_view utf8) {
    if (utf8.empty())
        return 0;
    static std::unordered_map<std::string, double> cache;
    // The style and size go in as raw bytes: formatting numbers would cost more than
    // the look-up saves.
    const int32_t style = font.getStyle();
    const double size = font.getSize();
    std::string key;
    key.reserve(font.getName().size() + 1 + sizeof style + sizeof size + utf8.size());
    // The NUL separates the name from the binary fields, so a longer name cannot read as a shorter
    // one followed by style bytes.
    key.append(font.getName()).push_back('\0');
    key.append(reinterpret_cast<const char*>(&style), sizeof style);
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key.append(utf8);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    cairo_t* cr = measuringContext();
    applyFont(cr, font);
    const std::string text(utf8);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    if (cache.size() >= kMeasureCacheSize)
        cache.clear();
    // The advance, not the ink extents, is cached and returned, so trailing spaces add to the
    // width.
    cache.emplace(std::move(key), e.x_advance);
    return e.x_advance;
}

std::string resolvedFamily(const CFontDesc& font) {
    return resolve(font).family;
}

} // namespace lumigui
