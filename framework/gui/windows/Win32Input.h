#pragma once
// Win32 input as the toolkit's: mouse button and modifier bits, virtual keys, and the
// UTF-16 units of WM_CHAR joined into characters.

#include "GuiTypes.h"

#include <cstdint>
#include <optional>

namespace lumigui {

// The MK_* bits of a mouse message's wParam (and whether Alt is held, which they do
// not carry) as toolkit button and modifier bits.
int32_t stateFromWin32(uint32_t mouseKeys, bool altDown);
// A VK_* code as the toolkit's virtual key; NoKey for keys that type characters.
VirtualKey virtualKeyFromWin32(uint32_t vk);

// WM_CHAR delivers UTF-16 code units; characters outside the basic plane come as two.
class Utf16Joiner {
  public:
    // The character completed by `unit`, if any. A low surrogate without a high one, or
    // a high one followed by another, gives U+FFFD; a high one followed by a plain unit
    // is dropped.
    std::optional<char32_t> feed(char16_t unit);

  private:
    char16_t high = 0;
};

} // namespace lumigui
