#pragma once
// One LCD picture per editor tick: the processor copies the current display
// state into the next slot of the frame ring, which the editor draws later.

#include "DisplayEngine.h"

namespace lumipane {

// Runs on the UI thread while processing may change the same fields: the
// shown page and the text window are each read once and checked before they
// index anything. Does nothing while the editor is closed.
void captureDisplayFrame(DisplayEngine& engine);

} // namespace lumipane
