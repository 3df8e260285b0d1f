// Win32 mouse, key and character input as the toolkit's.
#include <gtest/gtest.h>

#include <windows.h>

#include "Win32Input.h"

#include <string>
#include <vector>

namespace lumigui {
namespace {

TEST(Win32Input, MouseKeyBitsBecomeButtonsAndModifiers) {
    struct Case {
        uint32_t keys;
        bool alt;
        int32_t expected;
    };
    // The MK_ bits have no Alt flag, so Alt is passed separately and must still show up as kAlt.
    const Case cases[] = {
        {0, false, 0},
        {MK_LBUTTON, false, kLButton},
        {MK_RBUTTON, false, kRButton},
        {MK_MBUTTON, false, kMButton},
        {MK_XBUTTON1 | MK_XBUTTON2, false, kButton4 | kButton5},
        {MK_LBUTTON | MK_SHIFT | MK_CONTROL, true, kLButton | kShift | kControl | kAlt},
        {MK_SHIFT, false, kShift},
    };
    // On failure the input bits are printed in hex.
    for (const Case& c : cases)
        EXPECT_EQ(stateFromWin32(c.keys, c.alt), c.expected) << std::hex << c.keys;
    // The editor tells left from right clicks by these.
    EXPECT_TRUE(CButtonState(stateFromWin32(MK_LBUTTON, false)).isLeftButton());
    EXPECT_TRUE(CButtonState(stateFromWin32(MK_RBUTTON, false)).isRightButton());
}

TEST(Win32Input, EditingKeysMapAndCharacterKeysDoNot) {
    struct Case {
        uint32_t vk;
        VirtualKey expected;
    };
    // Only editing and navigation keys map; letters, digits, space, Shift and F1 all give NoKey.
    const Case cases[] = {
        {VK_BACK, VirtualKey::Back},     {VK_TAB, VirtualKey::Tab},
        {VK_RETURN, VirtualKey::Return}, {VK_ESCAPE, VirtualKey::Escape},
        {VK_HOME, VirtualKey::Home},     {VK_END, VirtualKey::End},
        {VK_LEFT, VirtualKey::Left},     {VK_RIGHT, VirtualKey::Right},
        {VK_UP, VirtualKey::Up},         {VK_DOWN, VirtualKey::Down},
        {VK_PRIOR, VirtualKey::PageUp},  {VK_NEXT, VirtualKey::PageDown},
        {VK_DELETE, VirtualKey::Delete}, {'A', VirtualKey::NoKey},
        {'7', VirtualKey::NoKey},        {VK_SPACE, VirtualKey::NoKey},
        {VK_SHIFT, VirtualKey::NoKey},   {VK_F1, VirtualKey::NoKey},
    };
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyFromWin32(c.vk), c.expected) << std::hex << c.vk;
}

// `feed` yields a value only once a character is complete, so a high surrogate alone adds nothing
// until its partner arrives.
std::vector<char32_t> join(const std::u16string& units) {
    Utf16Joiner joiner;
    std::vector<char32_t> out;
    for (char16_t u : units)
        if (auto c = joiner.feed(u))
            out.push_back(*c);
    return out;
}

TEST(Win32Input, CharacterUnitsJoinIntoCharacters) {
    struct Case {
        std::u16string units;
        std::vector<char32_t> expected;
    };
    // A lone low surrogate becomes U+FFFD, a high surrogate followed by another high surrogate
    // yields U+FFFD before the real pair, and a high surrogate followed by 'z' is dropped without
    // a replacement.
    const Case cases[] = {
        {u"a", {U'a'}},
        {u"\u00e9\u20ac", {U'\u00e9', U'\u20ac'}},
        // A pair gives one character above the basic plane.
        {u"\xD83D\xDE00", {U'\U0001F600'}},
        {u"x\xD83D\xDE00y", {U'x', U'\U0001F600', U'y'}},
        // Broken pairs never become a wrong character.
        {u"\xDE00", {U'\uFFFD'}},
        {u"\xD83D\xD83D\xDE00", {U'\uFFFD', U'\U0001F600'}},
        {u"\xD83Dz", {U'z'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(join(c.units), c.expected);
}

} // namespace
} // namespace lumigui
