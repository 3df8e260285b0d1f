// The three keys of the navigation strip above the LCD: moulded dark keys
// with a printed label and a small mark for the menu behind a right click.

#include "BitmapPainters.h"
#include "Canvas.h"
#include "LcdArt.h"
#include "Typeface.h"

#include <string_view>

namespace lumipane::bitmaps {

namespace {

constexpr int kKeyWidth = 160;
constexpr int kKeyHeight = 16;

void paintNavigationKey(cairo_t* cr, std::string_view label) {
    drawTwoStates(cr, kKeyHeight, [label](cairo_t* cr, bool pressed) {
        // Body: a vertical gradient, lit from above when up, hollow when down.
        cairo_pattern_t* body = cairo_pattern_create_linear(0, 0, 0, kKeyHeight);
        if (pressed) {
            cairo_pattern_add_color_stop_rgb(body, 0, 0.08, 0.08, 0.09);
            cairo_pattern_add_color_stop_rgb(body, 1, 0.15, 0.15, 0.16);
        } else {
            cairo_pattern_add_color_stop_rgb(body, 0, 0.27, 0.27, 0.29);
            cairo_pattern_add_color_stop_rgb(body, 1, 0.16, 0.16, 0.17);
        }
        cairo_rectangle(cr, 0, 0, kKeyWidth, kKeyHeight);
        cairo_set_source(cr, body);
        cairo_fill(cr);
        cairo_pattern_destroy(body);

        // Edges: a highlight on top when up, a shadow on top when down; a dark
        // seam at the bottom and between neighbouring keys.
        fillRect(cr, 0, 0, kKeyWidth, 1, pressed ? Rgba{0, 0, 0, 0.6} : Rgba{1, 1, 1, 0.22});
        fillRect(cr, 0, kKeyHeight - 1, kKeyWidth, 1, Rgba{0, 0, 0, 0.7});
        fillRect(cr, kKeyWidth - 1, 0, 1, kKeyHeight, Rgba{0, 0, 0, 0.7});
        fillRect(cr, 0, 1, 1, kKeyHeight - 2, pressed ? Rgba{0, 0, 0, 0.4} : Rgba{1, 1, 1, 0.1});

        const double shift = pressed ? 1 : 0;
        useCaptionFont(cr, Weight::Bold, 8);
        setColour(cr, pressed ? Rgba{1.0, 0.93, 0.78, 1} : Rgba{0.86, 0.86, 0.84, 1});
        drawCaption(cr, label, kKeyWidth / 2.0 + shift, 4 + shift, Align::Center);

        // The menu mark: a small down-pointing triangle near the right end.
        setColour(cr, pressed ? Rgba{1.0, 0.93, 0.78, 0.9} : Rgba{0.7, 0.7, 0.68, 0.9});
        cairo_move_to(cr, kKeyWidth - 16 + shift, 6 + shift);
        cairo_line_to(cr, kKeyWidth - 8 + shift, 6 + shift);
        cairo_line_to(cr, kKeyWidth - 12 + shift, 10 + shift);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
}

} // namespace

void paintMainButton(cairo_t* cr) {
    paintNavigationKey(cr, "MAIN");
}

void paintMenuButton(cairo_t* cr) {
    paintNavigationKey(cr, "MENU");
}

void paintEditButton(cairo_t* cr) {
    paintNavigationKey(cr, "EDIT");
}

} // namespace lumipane::bitmaps
