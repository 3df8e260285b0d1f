/*
 * Paints the icon keys and the shade button through drawTwoStates, which calls each lambda once
 * per state with the context clipped to that state. The icon shape is a plain function that draws
 * with whatever source and operator the key has set up, so the same shape inks the released key
 * and cuts through the pressed one.
 */
#include "IconButtons.h"

#include "Canvas.h"
#include "LcdArt.h"
#include "Typeface.h"

namespace lumipane::bitmaps {

void paintIconKey(cairo_t* cr, IconShape icon) {
    drawTwoStates(cr, kIconKeySize, [icon](cairo_t* cr, bool pressed) {
        if (pressed) {
            roundedRect(cr, 1, 1, 28, 28, 4);
            setColour(cr, kLitInk);
            cairo_fill(cr);
            // From here the icon's drawing erases the filled key instead of inking it, so the icon
            // shows as a transparent hole.
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        } else {
            // The half-pixel offsets put the 1-pixel stroke on whole pixel rows and columns 1 to
            // 28.
            roundedRect(cr, 1.5, 1.5, 27, 27, 3.5);
            setColour(cr, withAlpha(kLitInk, 0.8));
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
            setColour(cr, kLitInk);
        }
        icon(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    });
}

void drawExchangeIcon(cairo_t* cr, bool pointsUp) {
    useCaptionFont(cr, Weight::Bold, 7);
    drawCaption(cr, "EX", 15, 6, Align::Center);
    if (pointsUp) {
        cairo_move_to(cr, 15, 16);
        cairo_line_to(cr, 22, 24);
        cairo_line_to(cr, 8, 24);
    } else {
        cairo_move_to(cr, 8, 16);
        cairo_line_to(cr, 22, 16);
        cairo_line_to(cr, 15, 24);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

void paintShadeButton(cairo_t* cr, int stateHeight) {
    drawTwoStates(cr, stateHeight, [](cairo_t* cr, bool pressed) {
        if (pressed) {
            // 153 / 255 is 0.6; the released state paints nothing and stays transparent.
            setColour(cr, withAlpha(kBlack, 153 / 255.0)); // 60 %
            cairo_paint(cr);
        }
    });
}

} // namespace lumipane::bitmaps
