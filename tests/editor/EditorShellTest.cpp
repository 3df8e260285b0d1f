// The editor's shell: opening, the relay of the processor's messages, the timer's order.

#include <gtest/gtest.h>

#include "EditorHarness.h"
#include "SWBG.h"

namespace lumipane::test {
namespace {

TEST(EditorShell, OpensOnTheMainViewWithTheEngineAttached) {
    EditorHarness h;
    EXPECT_EQ(h.editor().getEngine(), &h.engine());
    ASSERT_NE(h.display().currentItem, nullptr);
    EXPECT_EQ(h.display().currentItem->screenGroup, kScreenMain);
    const lumigui::CColor c = h.editor().getBacklight()->getColor();
    EXPECT_EQ(c.red, 219);
    EXPECT_EQ(c.green, 113);
    EXPECT_EQ(c.blue, 35);
}

} // namespace
} // namespace lumipane::test
