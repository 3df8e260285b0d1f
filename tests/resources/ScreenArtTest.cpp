// Backgrounds and overlays line up with the views the editor puts on them.

#include <gtest/gtest.h>

#include "ResourceImages.h"

#include <set>
#include <string>
#include <tuple>

namespace lumipane::bitmaps::testing {
namespace {

// An unlit dot is faint: visible, yet far below a lit dot.
bool faint(int alpha) {
    // Faint means an alpha from 1 to 63: a fully clear pixel does not count, and neither does a
    // lit one.
    return alpha > 0 && alpha < 64;
}

// Every one of the 35 dots of a 25 x 35 character position is drawn faint.
bool hasUnlitCharGrid(const Canvas& image, int x, int y) {
    // Samples one pixel inside each dot, on a 5-pixel pitch: 7 rows by 5 columns. For example, the
    // last dot is checked at (x + 21, y + 31).
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c)
            if (!faint(alphaAt(image, x + 5 * c + 1, y + 5 * r + 1)))
                return false;
    return true;
}

// Checks both main views. main1 has 28 x 15 cells starting at row 0. main2 has 28 x 12 cells
// starting at row 48, below its text line. Each 16 x 16 grid needs a faint dot at every cell's
// centre, for example (434, 234) for main2 at row 15, column 15.
TEST(MainViews, UnlitDotsSitUnderEveryCellAndLitDotsAreNearlyOpaque) {
    struct Matrix {
        const char* background;
        const char* dot;
        int cellWidth, cellHeight, top;
    };
    for (const Matrix& m : {Matrix{"main1.png", "main1Dot.png", 28, 15, 0},
                            Matrix{"main2.png", "main2Dot.png", 28, 12, 48}}) {
        SCOPED_TRACE(m.background);
        Canvas background = loadResource(m.background);
        Canvas dot = loadResource(m.dot);
        ASSERT_TRUE(background.ok());
        ASSERT_TRUE(dot.ok());
        // The lit-dot overlay must be nearly opaque at the centre of its cell, with an alpha of at
        // least 230.
        EXPECT_GE(alphaAt(dot, m.cellWidth / 2, m.cellHeight / 2), 230);
        for (int row = 0; row < 16; ++row) {
            for (int column = 0; column < 16; ++column) {
                const int x = column * m.cellWidth;
                const int y = m.top + row * m.cellHeight;
                ASSERT_TRUE(faint(alphaAt(background, x + m.cellWidth / 2, y + m.cellHeight / 2)))
                    << row << ", " << column;
                // Neighbouring dots stay apart: the cell's first pixel column is clear.
                ASSERT_EQ(alphaAt(background, x, y + m.cellHeight / 2), 0);
            }
        }
    }
}

// Cell i starts at 28 * i + i / 4, which adds one extra pixel after every four cells, so cell 15
// starts at 423. More than half of the 448 x 48 band must be clear, and rows 35 to 47 must be
// completely clear above the grid that starts at row 48.
TEST(MainViews, TextLineOfSecondViewHasUnlitCharactersAndIsMostlyTransparent) {
    Canvas background = loadResource("main2.png");
    ASSERT_TRUE(background.ok());
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(hasUnlitCharGrid(background, 28 * i + i / 4, 0)) << "cell " << i;
    int clear = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 448; ++x)
            clear += alphaAt(background, x, y) == 0;
    EXPECT_GT(clear, 448 * 48 / 2);
    EXPECT_TRUE(fullyTransparent(background, 0, 35, 448, 13));
}

// Each row holds 8 positions, 28 pixels apart. The rows come in two columns, at offsets 0 and 227,
// with tops 61 pixels apart. Positions before `first` must be wholly clear over 25 x 35. For
// example, row {83, 0, 6} is blank at positions 0 to 5 and has grids at x 168 and x 196.
TEST(ConfigurationView, UnlitGridsExactlyUnderTheCharacterPositionsThatHaveCells) {
    // Row top, column offset, first position with a cell (positions run to 7).
    const std::tuple<int, int, int> kRows[] = {{22, 0, 0},    {83, 0, 6},   {144, 0, 0},
                                               {205, 0, 3},   {22, 227, 5}, {83, 227, 2},
                                               {144, 227, 2}, {205, 227, 0}};
    Canvas grid = loadResource("menu1.png");
    ASSERT_TRUE(grid.ok());
    for (auto [top, offset, first] : kRows) {
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE("row " + std::to_string(top) + "+" + std::to_string(offset) +
                         " position " + std::to_string(k));
            if (k >= first)
                EXPECT_TRUE(hasUnlitCharGrid(grid, 28 * k + offset, top));
            else
                EXPECT_TRUE(fullyTransparent(grid, 28 * k + offset, top, 25, 35));
        }
    }
}

// Caption tops fall 61 apart, 21 rows above the grid rows at 22, 83, 144 and 205. Searching 20
// rows from top - 1 with a threshold of 127, the ink must span exactly top to top + 15 (16
// pixels). It must start within 4 pixels of its half's left edge, but not at column 0 and not
// before column 228.
TEST(ConfigurationView, CaptionsAreSixteenPixelCapitalsAboveTheirRows) {
    Canvas labels = loadResource("menu1label.png");
    ASSERT_TRUE(labels.ok());
    for (int top : {1, 62, 123, 184}) {
        for (auto [left, right] : {std::pair{0, 224}, std::pair{226, 448}}) {
            SCOPED_TRACE("caption at " + std::to_string(left) + ", " + std::to_string(top));
            InkBox box = inkBox(labels, left, top - 1, right - left, 20, 127);
            ASSERT_FALSE(box.empty());
            EXPECT_EQ(box.top, top);
            EXPECT_EQ(box.bottom, top + 15);
            EXPECT_LE(box.left, left + 4);
            EXPECT_GE(box.left, left == 0 ? 1 : 228);
            // The middle pixel of the ink's bottom row must read 0 in its colour sum.
            Canvas::Pixel ink = labels.pixel((box.left + box.right) / 2, top + 15);
            EXPECT_EQ(ink.red + ink.green + ink.blue, 0) << "black drawing";
        }
        // Nothing between a caption and the cells below it.
        EXPECT_TRUE(fullyTransparent(labels, 0, top + 17, 448, 4));
    }
}

// There are two rows of 16 grids, at tops 22 and 64, with 3 extra pixels from the ninth cell on.
// The panels must show at y 147 and y 200 but not at y 110. In the label layer, a caption spans
// rows 1 to 16, and a one-pixel opaque frame runs along x 0, x 446, y 123 and y 238.
TEST(TextMessageView, GridsPanelsCaptionAndFrame) {
    Canvas grid = loadResource("menu2.png");
    Canvas labels = loadResource("menu2label.png");
    ASSERT_TRUE(grid.ok());
    ASSERT_TRUE(labels.ok());
    for (int top : {22, 64})
        for (int k = 0; k < 16; ++k)
            EXPECT_TRUE(hasUnlitCharGrid(grid, 28 * k + (k >= 8 ? 3 : 0), top))
                << top << " cell " << k;
    // Panels behind the text field and the hex box.
    EXPECT_GT(alphaAt(grid, 220, 147), 0);
    // The hex-box panel is sampled in the middle of the frame's lower half.
    EXPECT_GT(alphaAt(grid, 220, 200), 0);
    EXPECT_EQ(alphaAt(grid, 220, 110), 0);

    InkBox caption = inkBox(labels, 0, 0, 448, 20, 127);
    ASSERT_FALSE(caption.empty());
    EXPECT_EQ(caption.top, 1);
    EXPECT_EQ(caption.bottom, 16);
    for (auto [x, y] :
         {std::pair{0, 180}, std::pair{446, 180}, std::pair{200, 123}, std::pair{200, 238}})
        EXPECT_EQ(alphaAt(labels, x, y), 255) << "frame at " << x << ", " << y;
    // Column 447 lies outside the frame and stays clear. The frame's inside, x 1 to 445 and y 124
    // to 237, must be clear, and so must rows 20 to 122 between the caption and the frame.
    EXPECT_EQ(alphaAt(labels, 447, 180), 0);
    EXPECT_TRUE(fullyTransparent(labels, 1, 124, 445, 114));
    EXPECT_TRUE(fullyTransparent(labels, 0, 20, 448, 103));
}

// The grid has 16 x 16 cells on a 24 x 11 pitch. Each cell's top-left pixel and its pixel at (22,
// 9) have alpha 51, while column 23 and row 10 stay clear as gaps. That makes each cell 23 x 10
// with one-pixel gaps, and the whole grid spans 384 x 176.
TEST(DotEditor, GridCellsAndHexPanelHaveTheirOpacities) {
    Canvas grid = loadResource("edit1.png");
    ASSERT_TRUE(grid.ok());
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const int x = 24 * column;
            const int y = 11 * row;
            ASSERT_EQ(alphaAt(grid, x, y), 51) << row << ", " << column;
            ASSERT_EQ(alphaAt(grid, x + 22, y + 9), 51);
            ASSERT_EQ(alphaAt(grid, x + 23, y + 5), 0);
            ASSERT_EQ(alphaAt(grid, x + 5, y + 10), 0);
        }
    }
    // The hex panel has alpha 41, checked at its four corners and its middle. It begins below
    // three clear rows (176 to 178), and column 447 beside it stays clear. The 64 columns to the
    // right of the grid are clear as well.
    for (auto [x, y] : {std::pair{0, 179}, std::pair{446, 179}, std::pair{0, 238},
                        std::pair{446, 238}, std::pair{200, 200}})
        EXPECT_EQ(alphaAt(grid, x, y), 41) << x << ", " << y;
    EXPECT_TRUE(fullyTransparent(grid, 0, 176, 448, 3));
    EXPECT_TRUE(fullyTransparent(grid, 384, 0, 64, 176));
    EXPECT_TRUE(fullyTransparent(grid, 447, 179, 1, 60));
}

// Each pixel of the 24 x 11 dot is classified. The 23 x 10 top-left block must be 255. The
// remaining right column and bottom row must be 51, except at (23, 0) and (0, 10): there shadow
// needs x >= 1 and y >= 1, so those two pixels stay 0. Every pixel that is not transparent must be
// black.
TEST(DotEditor, LitDotIsAnOpaqueBlockWithAShadowRightAndBelow) {
    Canvas dot = loadResource("editDot.png");
    ASSERT_TRUE(dot.ok());
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 24; ++x) {
            const bool block = x < 23 && y < 10;
            const bool shadow = !block && x >= 1 && y >= 1;
            Canvas::Pixel p = dot.pixel(x, y);
            ASSERT_EQ(p.alpha, block ? 255 : shadow ? 51 : 0) << x << ", " << y;
            if (p.alpha) {
                ASSERT_EQ(p.red + p.green + p.blue, 0);
            }
        }
    }
}

// The indicator stacks ten frames, each 62 x 17. Each frame's top-left pixel must be opaque with
// red 0, and more than 20 of its pixels must have red above 200. sameSlices compares each frame
// with every earlier one, so no two of the ten frames may be identical.
TEST(DotEditor, PageIndicatorHasTenDifferentWhiteOnBlackFrames) {
    Canvas indicator = loadResource("edtBtn_01.png");
    ASSERT_TRUE(indicator.ok());
    for (int frame = 0; frame < 10; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(indicator.pixel(0, frame * 17).alpha, 255);
        EXPECT_EQ(indicator.pixel(0, frame * 17).red, 0);
        int white = 0;
        for (int y = frame * 17; y < frame * 17 + 17; ++y)
            for (int x = 0; x < 62; ++x)
                white += indicator.pixel(x, y).red > 200;
        EXPECT_GT(white, 20);
        for (int other = 0; other < frame; ++other)
            EXPECT_FALSE(sameSlices(indicator, 17, frame, other)) << "same as " << other;
    }
}

// A 100 x 16 area at (328, 162) must stay clear. Logo ink above alpha 100 in rows 80 to 139 must
// reach left of x 100 and right of x 348. Notice ink above alpha 60 in rows 215 to 239 must be
// wider than 200 pixels, and the top 40 rows must be clear.
TEST(CreditPicture, LogoAcrossTheMiddleNoticeAtTheBottomAndRoomForTheVersion) {
    Canvas credit = loadResource("credit.png");
    ASSERT_TRUE(credit.ok());
    EXPECT_TRUE(fullyTransparent(credit, 328, 162, 100, 16));
    InkBox logo = inkBox(credit, 0, 80, 448, 60, 100);
    ASSERT_FALSE(logo.empty());
    EXPECT_LT(logo.left, 100);
    EXPECT_GT(logo.right, 348);
    InkBox notice = inkBox(credit, 0, 215, 448, 25, 60);
    ASSERT_FALSE(notice.empty());
    EXPECT_GT(notice.right - notice.left, 200);
    EXPECT_TRUE(fullyTransparent(credit, 0, 0, 448, 40));
}

} // namespace
} // namespace lumipane::bitmaps::testing
