#pragma once
// The drawing function of each bitmap, grouped by the screen that shows it.

#include <cairo.h>

namespace lumipane::bitmaps {

// Glass, backlit dot matrices and the character strip.
void paintDisplayTexture(cairo_t* cr);
void paintCharset(cairo_t* cr);
void paintMain1(cairo_t* cr);
void paintMain1Dot(cairo_t* cr);
void paintMain2(cairo_t* cr);
void paintMain2Dot(cairo_t* cr);

// Navigation strip.
void paintMainButton(cairo_t* cr);
void paintMenuButton(cairo_t* cr);
void paintEditButton(cairo_t* cr);

// Configuration and text message screens.
void paintMenu1(cairo_t* cr);
void paintMenu1Label(cairo_t* cr);
void paintMenu2(cairo_t* cr);
void paintMenu2Label(cairo_t* cr);
void paintTextExportButton(cairo_t* cr);
void paintTextImportButton(cairo_t* cr);
void paintTextHexButton(cairo_t* cr);

// Dot editor.
void paintEdit1(cairo_t* cr);
void paintEditDot(cairo_t* cr);
void paintPageIndicator(cairo_t* cr);
void paintScrollLeftButton(cairo_t* cr);
void paintScrollRightButton(cairo_t* cr);
void paintScrollUpButton(cairo_t* cr);
void paintScrollDownButton(cairo_t* cr);
void paintMirrorButton(cairo_t* cr);
void paintFlipButton(cairo_t* cr);
void paintInvertButton(cairo_t* cr);
void paintClearButton(cairo_t* cr);
void paintPageImportButton(cairo_t* cr);
void paintPageExportButton(cairo_t* cr);
void paintPageHexButton(cairo_t* cr);

// Credits and the invisible button face.
void paintCredit(cairo_t* cr);
void paintInvisibleFace(cairo_t* cr);

} // namespace lumipane::bitmaps
