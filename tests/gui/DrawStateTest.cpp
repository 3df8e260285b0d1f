// The state stack both drawing back ends share: how clips narrow, what each kind of
// clip piece guarantees, and what save and restore bring back.

#include "DrawState.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumigui {
namespace {

using Pieces = DrawStateStack::ClipPieces;

// A 24 x 24 pixel grid, row by row: how many clip pieces cover each pixel's centre.
std::string coverage(const DrawStateStack& states) {
    std::string grid;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            int count = 0;
            for (const CRect& piece : states.clip())
                count += piece.pointInside(CPoint(x + 0.5, y + 0.5)) ? 1 : 0;
            grid += static_cast<char>('0' + count);
        }
        grid += '\n';
    }
    return grid;
}

// The grid with 1 where `area` covers a pixel's centre and 0 elsewhere.
std::string expectedGrid(const std::vector<CRect>& area) {
    std::string grid;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            bool inside = false;
            for (const CRect& r : area)
                inside = inside || r.pointInside(CPoint(x + 0.5, y + 0.5));
            grid += inside ? '1' : '0';
        }
        grid += '\n';
    }
    return grid;
}

struct ClipCase {
    const char* name;
    Pieces pieces;
    // Each step narrows the clip to the union of its rectangles.
    std::vector<std::vector<CRect>> steps;
    // The drawable area left, as rectangles that do not overlap.
    std::vector<CRect> area;
    bool pixelExact;
};

class ClipIntersection : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipIntersection, LeavesTheIntersectionOfAllSteps) {
    const ClipCase& c = GetParam();
    DrawStateStack states(1.0, c.pieces);
    for (const auto& step : c.steps)
        states.clipToAreas(step);
    ASSERT_TRUE(states.clipped());
    EXPECT_EQ(states.clipIsEmpty(), c.area.empty());
    std::string want = expectedGrid(c.area);
    std::string got = coverage(states);
    if (c.pieces == Pieces::AsGiven) {
        // Overlapping areas may leave pieces covering a pixel twice: only the union counts.
        for (char& count : got)
            if (count > '1' && count != '\n')
                count = '1';
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(states.top().pixelExact, c.pixelExact);
    for (const CRect& r : c.area)
        EXPECT_TRUE(states.clipTouches(r));
    EXPECT_FALSE(states.clipTouches(CRect(30, 30, 40, 40)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipIntersection,
    testing::Values(
        ClipCase{"NestedRects",
                 Pieces::AsGiven,
                 {{{0, 0, 16, 16}}, {{4, 4, 20, 10}}},
                 {{4, 4, 16, 10}},
                 true},
        ClipCase{"DisjointAreasCutByOneRect",
                 Pieces::AsGiven,
                 {{{0, 0, 8, 8}, {12, 0, 20, 8}}, {{4, 2, 16, 6}}},
                 {{4, 2, 8, 6}, {12, 2, 16, 6}},
                 true},
        ClipCase{"NoCommonPartLeavesNothing",
                 Pieces::AsGiven,
                 {{{0, 0, 8, 8}}, {{10, 10, 20, 20}}},
                 {},
                 true},
        ClipCase{"NoRectanglesLeavesNothing", Pieces::WholePixels, {{}}, {}, true},
        ClipCase{"EmptyRectanglesAreSkipped",
                 Pieces::WholePixels,
                 {{{5, 5, 5, 10}, {2, 2, 6, 6}}},
                 {{2, 2, 6, 6}},
                 true},
        ClipCase{"OverlappingAreasStayOverlapping",
                 Pieces::AsGiven,
                 {{{0, 0, 10, 10}, {5, 5, 15, 15}}},
                 {{0, 0, 10, 10}, {10, 5, 15, 15}, {5, 10, 10, 15}},
                 false},
        ClipCase{"FractionalEdgesAreNotPixelExact",
                 Pieces::AsGiven,
                 {{{0.5, 0, 10, 10}}},
                 {{0.5, 0, 10, 10}},
                 false},
        // Overlap is cut away, so no pixel is drawn twice (the grid counts 1 everywhere).
        ClipCase{"OverlappingAreasBecomeDisjoint",
                 Pieces::WholePixels,
                 {{{0, 0, 10, 10}, {5, 5, 15, 15}, {2, 2, 12, 4}}},
                 {{0, 0, 10, 10}, {10, 5, 15, 15}, {5, 10, 10, 15}, {10, 2, 12, 4}},
                 true},
        ClipCase{"OverlappingAreasInsideAClipBecomeDisjoint",
                 Pieces::WholePixels,
                 {{{0, 0, 20, 6}, {0, 10, 20, 16}}, {{2, 0, 8, 20}, {6, 0, 12, 20}}},
                 {{2, 0, 12, 6}, {2, 10, 12, 16}},
                 true},
        ClipCase{"EdgesRoundToWholePixels",
                 Pieces::WholePixels,
                 {{{0.4, 1.6, 9.5, 10.2}}},
                 {{0, 2, 10, 10}},
                 true},
        ClipCase{"FarOutRectanglesAreDropped",
                 Pieces::WholePixels,
                 {{{0, 0, 4, 4}, {-1e9, 0, 1e9, 8}}},
                 {{0, 0, 4, 4}},
                 true}),
    [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST(DrawStateStack, RestoreBringsBackTheOuterStateAndClip) {
    DrawStateStack states(1.0, Pieces::WholePixels);
    states.clipToAreas({{0, 0, 8, 8}, {12, 0, 20, 8}});
    states.translate(2, 3);
    states.multiplyAlpha(0.5f);
    const std::string outer = coverage(states);

    states.save();
    states.translate(1, 1);
    states.multiplyAlpha(0.5f);
    states.clipRect({0, 0, 3, 3}); // device (3, 4) to (6, 7)
    EXPECT_EQ(coverage(states), expectedGrid({{3, 4, 6, 7}}));
    states.save();
    states.clipRect({20, 20, 21, 21});
    EXPECT_TRUE(states.clipIsEmpty());
    EXPECT_FALSE(states.needsDrawing({0, 0, 3, 3}));
    states.restore();
    EXPECT_TRUE(states.needsDrawing({0, 0, 3, 3}));
    states.restore();

    EXPECT_EQ(coverage(states), outer);
    EXPECT_EQ(states.alpha(), 0.5f);
    EXPECT_EQ(states.toDevice(CPoint(0, 0)).x, 2);
    EXPECT_EQ(states.toDevice(CPoint(0, 0)).y, 3);
    // A clip made after the restore narrows the outer clip, not the dropped inner one.
    states.save();
    states.clipRect({8, -3, 16, 1}); // device (10, 0) to (18, 4)
    EXPECT_EQ(coverage(states), expectedGrid({{12, 0, 18, 4}}));
}

TEST(DrawStateStack, UnbalancedRestoreKeepsTheBaseState) {
    DrawStateStack states(2.0, Pieces::AsGiven);
    states.restore();
    states.restore();
    EXPECT_EQ(states.depth(), 1u);
    EXPECT_FALSE(states.clipped());
    EXPECT_TRUE(states.needsDrawing({1000, 1000, 1001, 1001}));
    states.translate(1, 0);
    // Units land on whole device pixels at the scale.
    EXPECT_EQ(states.toDevice(CRect(0.2, 0, 2.3, 1)), CRect(2, 0, 7, 2));
}

TEST(DrawStateStack, SavedStatesStartWithoutTheGroupMark) {
    DrawStateStack states(1.0, Pieces::WholePixels);
    states.save();
    states.top().groupMark = true;
    states.save();
    EXPECT_FALSE(states.top().groupMark);
    states.restore();
    EXPECT_TRUE(states.top().groupMark);
}

} // namespace
} // namespace lumigui
