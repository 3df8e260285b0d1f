#pragma once
// The small factories every screen builds its views with, and the glyph rule of the
// LCD character cells. Each factory adds the view at the end of `parent`'s children
// (which then owns it) unless `parent` is null, and returns the view.

#include <cstdint>

#include "KickButton.h"
#include "MovieBitmap.h"
#include "OptionMenu.h"
#include "TextLabel.h"
#include "ViewContainer.h"

namespace lumipane {

// A plain view showing the named bitmap from its top-left corner.
lumigui::CView* makeBitmapView(lumigui::CViewContainer* parent, double x, double y, double width,
                               double height, const char* bitmapName);

lumigui::CViewContainer* makeContainer(lumigui::CViewContainer* parent, double x, double y,
                                       double width, double height);

// A button whose bitmap holds one image per state, each as high as the button.
lumigui::CKickButton* makeKickButton(lumigui::IControlListener* editor,
                                     lumigui::CViewContainer* parent, int32_t tag, double x,
                                     double y, double width, double height, const char* bitmapName,
                                     double offsetX = 0, double offsetY = 0);

// A multi-line label in the LCD's text style (Arial 12, black with a soft shadow
// colour, no background), reading "---".
lumigui::CMultiLineTextLabel* makeTextBox(lumigui::CViewContainer* parent, double x, double y,
                                          double width, double height);

// One 25 x 35 LCD character showing a space; its value is set through `showCharacter`.
lumigui::CMovieBitmap* makeCharCell(lumigui::IControlListener* editor,
                                    lumigui::CViewContainer* parent, int32_t tag, double x,
                                    double y);

// A menu that is only ever popped up (never added to a view); entry i gets the tag
// `tag` + 1 + i.
lumigui::COptionMenu* makeOptionMenu(lumigui::IControlListener* editor, int32_t tag,
                                     const char* const* titles, int32_t count, int32_t style);

// The glyph of a character byte as a cell value: its low 7 bits select the glyph,
// control codes show a space.
float glyphValue(uint8_t character);
inline void showCharacter(lumigui::CMovieBitmap* cell, char character) {
    cell->setValueNormalized(glyphValue(uint8_t(character)));
}

} // namespace lumipane
