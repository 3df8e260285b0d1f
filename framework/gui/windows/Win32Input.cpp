/*
 * Translates Win32 input into the toolkit's terms: mouse-key bits map one to one onto button and
 * modifier bits, a fixed set of VK codes maps to virtual keys, and Utf16Joiner keeps a pending
 * high surrogate between WM_CHAR units.
 */
#include "Win32Input.h"

#include <windows.h>

namespace lumigui {

int32_t stateFromWin32(uint32_t keys, bool altDown) {
    int32_t state = 0;
    if (keys & MK_LBUTTON)
        state |= kLButton;
    if (keys & MK_MBUTTON)
        state |= kMButton;
    if (keys & MK_RBUTTON)
        state |= kRButton;
    if (keys & MK_XBUTTON1)
        state |= kButton4;
    if (keys & MK_XBUTTON2)
        state |= kButton5;
    if (keys & MK_SHIFT)
        state |= kShift;
    if (keys & MK_CONTROL)
        state |= kControl;
    if (altDown)
        state |= kAlt;
    return state;
}

VirtualKey virtualKeyFromWin32(uint32_t vk) {
    switch (vk) {
    case VK_BACK:
        return VirtualKey::Back;
    case VK_TAB:
        return VirtualKey::Tab;
    case VK_RETURN:
        return VirtualKey::Return;
    case VK_ESCAPE:
        return VirtualKey::Escape;
    case VK_HOME:
        return VirtualKey::Home;
    case VK_END:
        return VirtualKey::End;
    case VK_LEFT:
        return VirtualKey::Left;
    case VK_RIGHT:
        return VirtualKey::Right;
    case VK_UP:
        return VirtualKey::Up;
    case VK_DOWN:
        return VirtualKey::Down;
    case VK_PRIOR:
        return VirtualKey::PageUp;
    case VK_NEXT:
        return VirtualKey::PageDown;
    case VK_DELETE:
        return VirtualKey::Delete;
    default:
        return VirtualKey::NoKey;
    }
}

std::optional<char32_t> Utf16Joiner::feed(char16_t unit) {
    // Example: 0xD83D is stored and gives nothing; a following 0xDE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        const bool broken = high != 0;
        high = unit;
        // The new high surrogate replaces the old one and waits for its partner, while the lost
        // one is reported as U+FFFD.
        if (broken)
            return U'\uFFFD';
        return std::nullopt;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (high == 0)
            return U'\uFFFD';
        const char32_t c = 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(unit) - 0xDC00);
        high = 0;
        return c;
    }
    // A high surrogate followed by anything else is lost; the new unit still counts.
    high = 0;
    return char32_t(unit);
}

} // namespace lumigui
