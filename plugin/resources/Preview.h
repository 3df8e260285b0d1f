#pragma once
// Off-screen pictures of the editor put together from the generated bitmaps
// the way the editor stacks them, for looking at the artwork.

#include "Canvas.h"

namespace lumipane::bitmaps {

// The "Dot Matrix" screen: Orange backlight, the matrix at the default
// contrast with a picture of lit dots, the glass and the navigation keys.
Canvas renderLcdPreview();

// All screens side by side (two columns), each as the editor shows it.
Canvas renderScreensPreview();

} // namespace lumipane::bitmaps
