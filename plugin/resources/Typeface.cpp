/*
 * Finds the Liberation Sans faces through fontconfig and keeps one cairo face per weight in a
 * static table. Captions are sized and placed by the rasterised ink of a capital H. useCaptionFont
 * must run first on a context: it sets the face, fixed rendering options and a font size tuned so
 * the H is exactly the asked number of rows tall. drawCaption then measures that H again to put
 * its top inked row on the requested top, and it can squeeze the text sideways to a maximum width.
 * releaseTypefaces drops the faces and the libraries' static data.
 */
#include "Typeface.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace lumipane::bitmaps {

namespace {

constexpr const char* kFamily = "Liberation Sans";

// A cached face with its ratio of cap height to em size, which gives the first guess for font
// sizes.
struct LoadedFace {
    cairo_font_face_t* face = nullptr;
    double capRatio = 0.729; // cap height / em of Liberation Sans, replaced by the measured value
};

// Index 0 holds Regular and index 1 Bold; face() opens each entry on first use.
LoadedFace loadedFaces[2];

// Builds a pattern that names only the matched file, so that local fontconfig
// settings (hinting, subpixel order) cannot change how the captions look.
cairo_font_face_t* openFace(Weight weight) {
    FcPattern* request = FcPatternCreate();
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
    FcPatternAddInteger(request, FC_WEIGHT,
                        weight == Weight::Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(request, FC_WIDTH, FC_WIDTH_NORMAL);
    // The request gets the configured and default substitutions before matching, as FcFontMatch
    // expects.
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, request, &result);
    FcPatternDestroy(request);

    std::string family;
    std::string file;
    int index = 0;
    int matchedWeight = -1;
    if (match) {
        FcChar8* text = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch)
            family = reinterpret_cast<const char*>(text);
        if (FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch)
            file = reinterpret_cast<const char*>(text);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
        FcPatternDestroy(match);
    }
    const int wantedWeight = weight == Weight::Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    // FcFontMatch returns the nearest font it has, so another family, no file or a different
    // weight counts as not installed and throws.
    if (family != kFamily || file.empty() || matchedWeight != wantedWeight)
        throw std::runtime_error(std::string(kFamily) +
                                 (weight == Weight::Bold ? " Bold" : " Regular") +
                                 " is not installed (Debian package fonts-liberation)");

    FcPattern* exact = FcPatternCreate();
    FcPatternAddString(exact, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
    FcPatternAddInteger(exact, FC_INDEX, index);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(exact);
    FcPatternDestroy(exact);
    if (!face || cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot open " + file);
    return face;
}

void applyRenderingOptions(cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    // With metric hinting off, advances are not rounded, so captionWidth grows smoothly with the
    // font size.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

LoadedFace& face(Weight weight) {
    LoadedFace& loaded = loadedFaces[weight == Weight::Bold ? 1 : 0];
    if (!loaded.face) {
        loaded.face = openFace(weight);
        // Measure the capital H once at a large size for the cap-height ratio.
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* cr = cairo_create(scratch);
        cairo_set_font_face(cr, loaded.face);
        cairo_set_font_size(cr, 1000);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, "H", &extents);
        // An H with no height keeps the default ratio, so useCaptionFont never divides by zero.
        if (extents.height > 0)
            loaded.capRatio = extents.height / 1000;
        cairo_destroy(cr);
        cairo_surface_destroy(scratch);
    }
    return loaded;
}

// Where the capital H's ink lies once rasterised with the hinting in use:
// the first inked row above the baseline and the number of inked rows. The
// outline's own numbers are off by a pixel after hinting snaps the stems.
struct CapitalInk {
    int rowsAboveBaseline = 0;
    int height = 0;
};

CapitalInk measureCapitalInk(cairo_t* cr) {
    cairo_matrix_t matrix;
    cairo_get_font_matrix(cr, &matrix);
    // The square is twice the font's vertical scale plus 4 pixels, e.g. 24 x 24 for size 10. The
    // baseline sits 2 rows from the bottom so the H fits above it.
    const int size = int(std::ceil(matrix.yy)) * 2 + 4;
    cairo_surface_t* raster = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
    cairo_t* probe = cairo_create(raster);
    // The probe copies the face, matrix and options from cr, so its H is hinted the same way the
    // caption will be.
    cairo_set_font_face(probe, cairo_get_font_face(cr));
    cairo_set_font_matrix(probe, &matrix);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(cr, options);
    cairo_set_font_options(probe, options);
    cairo_font_options_destroy(options);
    const int baseline = size - 2;
    cairo_move_to(probe, 1, baseline);
    cairo_show_text(probe, "H");
    cairo_surface_flush(raster);
    const unsigned char* data = cairo_image_surface_get_data(raster);
    const int stride = cairo_image_surface_get_stride(raster);
    int first = -1;
    int last = -1;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // A pixel counts as ink above half coverage. Each row stops at its first such pixel,
            // and the last inked row found sets the bottom.
            if (data[y * stride + x] > 127) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    cairo_destroy(probe);
    cairo_surface_destroy(raster);
    if (first < 0)
        return {};
    return {baseline - first, last - first + 1};
}

} // namespace

void useCaptionFont(cairo_t* cr, Weight weight, double capHeight) {
    LoadedFace& loaded = face(weight);
    cairo_set_font_face(cr, loaded.face);
    applyRenderingOptions(cr);
    // Hinting rounds the capitals to whole pixels; nudge the size until the
    // rasterised H is exactly as tall as asked.
    const int wanted = int(std::lround(capHeight));
    double size = capHeight / loaded.capRatio;
    cairo_set_font_size(cr, size);
    int measured = measureCapitalInk(cr).height;
    // For example, 16 rows asked with ratio 0.729 start near size 21.95; if that H rasterises 17
    // rows tall, the size drops by 0.125 per try until it measures 16.
    const double step = measured > wanted ? -0.125 : 0.125;
    // At most 32 tries move the size by up to 4 units, and a measurement of zero stops the search
    // at once.
    for (int attempt = 0; attempt < 32 && measured != wanted && measured != 0; ++attempt) {
        cairo_set_font_size(cr, size + step);
        const int next = measureCapitalInk(cr).height;
        if ((step > 0 && next > wanted) || (step < 0 && next < wanted)) {
            // The hinter skips this height: stay with the last size before the jump.
            cairo_set_font_size(cr, size);
            break;
        }
        size += step;
        measured = next;
    }
}

double captionWidth(cairo_t* cr, std::string_view text) {
    // The copy supplies the terminating NUL that cairo's C-string calls need.
    std::string owned(text);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, owned.c_str(), &extents);
    return extents.x_advance;
}

void drawCaption(cairo_t* cr, std::string_view text, double x, double top, Align align,
                 double maxWidth) {
    std::string owned(text);
    const CapitalInk capital = measureCapitalInk(cr);
    double width = captionWidth(cr, text);
    // A 250-pixel caption with maxWidth 219 is scaled by 0.876 horizontally; a maxWidth of 0 or
    // less means no limit.
    double narrowing = (maxWidth > 0 && width > maxWidth) ? maxWidth / width : 1.0;
    double shown = width * narrowing;
    // Alignment uses the narrowed width, so a right-aligned caption still ends at x.
    double left = align == Align::Left ? x : align == Align::Center ? x - shown / 2 : x - shown;
    // The first inked row of the capitals lands on `top`.
    double baseline = std::round(top) + capital.rowsAboveBaseline;
    cairo_save(cr);
    // The left edge is rounded and the baseline is already whole, so the text starts on a pixel
    // grid before the narrowing scale applies.
    cairo_translate(cr, std::round(left), baseline);
    cairo_scale(cr, narrowing, 1.0);
    cairo_move_to(cr, 0, 0);
    cairo_show_text(cr, owned.c_str());
    cairo_restore(cr);
}

void releaseTypefaces() {
    for (LoadedFace& loaded : loadedFaces) {
        if (loaded.face)
            cairo_font_face_destroy(loaded.face);
        loaded.face = nullptr;
    }
    // Static cairo and fontconfig data are reset after the faces are destroyed, so this call
    // belongs after the last drawing.
    cairo_debug_reset_static_data();
    FcFini();
}

} // namespace lumipane::bitmaps
