// X11 button numbers and state bits as the toolkit's mouse buttons and modifiers.

// gtest comes before the X headers, whose macros (None) clash with it.
#include <gtest/gtest.h>

#include "linux/X11Frame.h"

#include <X11/X.h>

namespace lumigui {
namespace {

TEST(X11Input, ButtonNumbers) {
    const std::pair<unsigned int, int32_t> cases[] = {
        {1, kLButton}, {2, kMButton}, {3, kRButton}, {4, 0},        {5, 0},
        {6, 0},        {7, 0},        {8, kButton4}, {9, kButton5}, {10, 0},
    };
    for (const auto& [button, expected] : cases)
        EXPECT_EQ(buttonFromX11(button), expected) << button;
}

TEST(X11Input, StateBits) {
    EXPECT_EQ(stateFromX11(Button1Mask | ShiftMask), kLButton | kShift);
    EXPECT_EQ(stateFromX11(Button3Mask | ControlMask | Mod1Mask), kRButton | kControl | kAlt);
    // Button 4 and 5 masks are the wheel in X; they are not the side buttons.
    EXPECT_EQ(stateFromX11(Button4Mask | Button5Mask), 0);
    EXPECT_EQ(kLButton, 0x2);
    EXPECT_EQ(kMButton, 0x4);
    EXPECT_EQ(kRButton, 0x8);
    EXPECT_EQ(kButton4, 0x100);
    EXPECT_EQ(kButton5, 0x200);
}

} // namespace
} // namespace lumigui
