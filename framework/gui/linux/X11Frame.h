#pragma once
// The frame's window on X11: a child window of the host's window, painted through
// Cairo from a back buffer, with its events and paint timer on the host's run loop.

#include "PlatformFrame.h"

namespace lumigui {

// X button numbers: 1 to 3 the usual buttons, 4 to 7 the wheel, 8 and 9 the side buttons.
// Returns the toolkit's button bit, or 0 for the wheel and unknown buttons.
int32_t buttonFromX11(unsigned int button);
// Modifier and held-button bits from an X event's state field.
int32_t stateFromX11(unsigned int state);

} // namespace lumigui
