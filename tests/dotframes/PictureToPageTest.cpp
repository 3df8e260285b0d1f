// Pictures to pages through the library: decoding, placement, linear light, the
// threshold, both dithers and steady dots.

#include <gtest/gtest.h>

#include <functional>

#include "Dither.h"
#include "FrameStream.h"
#include "PageCells.h"
#include "PictureFiles.h"
#include "PngInput.h"
#include "TestSupport.h"

namespace dotframes::test {
namespace {

class PictureToPage : public ScratchTest {
  protected:
    Picture decoded(const RgbaPicture& source) {
        const auto file = dir / "picture.png";
        EXPECT_TRUE(writePng(file, source));
        Picture picture;
        std::string error;
        EXPECT_TRUE(readPngFile(file, picture, error)) << error;
        return picture;
    }
    PageRows page(const RgbaPicture& source, FitMode fit, QuantiseOptions quantise) {
        return quantiseCells(pictureCells(decoded(source), fit, quantise.invert), quantise);
    }
};

QuantiseOptions threshold(int level, bool invert = false) {
    QuantiseOptions options;
    options.threshold = level;
    options.invert = invert;
    return options;
}

QuantiseOptions dither(DitherMode mode) {
    QuantiseOptions options;
    options.dither = mode;
    return options;
}

// One in four pixels black, in a regular grid: a quarter of the light is gone.
RgbaPicture quarterInk() {
    RgbaPicture picture(32, 32, kWhite);
    for (int y = 0; y < 32; y += 2)
        for (int x = 0; x < 32; x += 2)
            picture.at(x, y) = kBlack;
    return picture;
}

RgbaPicture fineChecker() {
    RgbaPicture picture(32, 32, kWhite);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((x + y) % 2 == 0)
                picture.at(x, y) = kBlack;
    return picture;
}

struct KnownCase {
    const char* name;
    std::function<RgbaPicture()> picture;
    QuantiseOptions quantise;
    PageRows expected;
};

TEST_F(PictureToPage, SmallPicturesGiveTheirKnownPages) {
    const auto blackSquare = [] {
        RgbaPicture picture(32, 32, kWhite);
        picture.fillRect(8, 8, 24, 24, kBlack);
        return picture;
    };
    const auto gradient = [] {
        // Grey levels 0..255 from left to right: Otsu splits it down the middle.
        RgbaPicture picture(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                picture.at(x, y) = {std::uint8_t(x), std::uint8_t(x), std::uint8_t(x), 255};
        return picture;
    };
    const auto alphaEdge = [] {
        // Black on the left, fully transparent black on the right, and a column
        // of dots that are only a tenth opaque between them.
        RgbaPicture picture(32, 32, kClear);
        picture.fillRect(0, 0, 16, 32, kBlack);
        picture.fillRect(16, 0, 18, 32, {0, 0, 0, 25});
        return picture;
    };
    const std::vector<KnownCase> cases = {
        {"black square lights its dots", blackSquare, threshold(kAutoThreshold),
         blockPage(4, 4, 12, 12)},
        {"inverted, the white ground lights", blackSquare, threshold(kAutoThreshold, true),
         [] {
             PageRows rows = blockPage(0, 0, 16, 16);
             const PageRows square = blockPage(4, 4, 12, 12);
             for (int r = 0; r < kDots; ++r)
                 rows[std::size_t(r)] &= ~square[std::size_t(r)];
             return rows;
         }()},
        // Averaged in linear light the fine checker is half the light, grey level 188:
        // light at 150. Averaging the stored values would give 128 (dark).
        {"fine checker is light in linear light", fineChecker, threshold(150), PageRows{}},
        {"fine checker is dark below 188", fineChecker, threshold(200), blockPage(0, 0, 16, 16)},
        {"gradient split by Otsu", gradient, threshold(kAutoThreshold), blockPage(0, 0, 8, 16)},
        {"transparent parts never light", alphaEdge, threshold(kAutoThreshold),
         blockPage(0, 0, 8, 16)},
        {"nor do they when inverted", alphaEdge, threshold(kAutoThreshold, true), PageRows{}},
    };
    for (const KnownCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pageText(page(c.picture(), FitMode::Stretch, c.quantise)), pageText(c.expected));
    }
}

TEST_F(PictureToPage, BayerAndFloydDitherAQuarterGreyDifferently) {
    const PageRows bayer = page(quarterInk(), FitMode::Stretch, dither(DitherMode::Bayer));
    // The ordered matrix lights the cells whose threshold is below a quarter: one
    // corner of every 2 x 2 block.
    PageRows everyOther{};
    for (int row = 0; row < kDots; row += 2)
        for (int column = 0; column < kDots; column += 2)
            everyOther[std::size_t(row)] |= 1u << (15 - column);
    EXPECT_EQ(pageText(bayer), pageText(everyOther));

    const PageRows floyd = page(quarterInk(), FitMode::Stretch, dither(DitherMode::Floyd));
    // A quarter of the dots, less the little error that runs off the right and
    // bottom edges.
    EXPECT_NEAR(litCount(floyd), 64, 6) << pageText(floyd);
    EXPECT_NE(floyd, bayer);
    // Error diffusion spreads the dots: no row is left dark for long.
    for (int row = 1; row < kDots; ++row)
        EXPECT_NE(floyd[std::size_t(row - 1)] | floyd[std::size_t(row)], 0u) << row;

    // A plain threshold sees one flat light grey and lights nothing.
    EXPECT_EQ(litCount(page(quarterInk(), FitMode::Stretch, threshold(kAutoThreshold))), 0);
}

TEST_F(PictureToPage, AspectModesPlaceA32By16Picture) {
    // Black bars at x 0..7 and 14..17 of a 32 x 16 picture.
    RgbaPicture picture(32, 16, kWhite);
    picture.fillRect(0, 0, 8, 16, kBlack);
    picture.fillRect(14, 0, 18, 16, kBlack);
    const auto bars = [](int r0, int r1, std::vector<std::pair<int, int>> columns) {
        PageRows rows{};
        for (const auto& [c0, c1] : columns) {
            const PageRows block = blockPage(c0, r0, c1, r1);
            for (int r = 0; r < kDots; ++r)
                rows[std::size_t(r)] |= block[std::size_t(r)];
        }
        return rows;
    };
    struct Case {
        FitMode mode;
        PageRows expected;
    };
    const std::vector<Case> cases = {
        // Half scale, letterboxed into rows 4..11.
        {FitMode::Fit, bars(4, 12, {{0, 4}, {7, 9}})},
        // The centred 16 x 16 square: only the middle bar, at full scale.
        {FitMode::Fill, bars(0, 16, {{6, 10}})},
        // Half scale across, full height.
        {FitMode::Stretch, bars(0, 16, {{0, 4}, {7, 9}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        EXPECT_EQ(pageText(page(picture, c.mode, threshold(127))), pageText(c.expected));
    }
}

TEST(Otsu, SplitsBetweenGroupsAndFallsBackOnOneLevel) {
    std::array<int, 256> twoGroups{};
    twoGroups[40] = 100;
    twoGroups[50] = 30;
    twoGroups[200] = 126;
    const int split = otsuThreshold(twoGroups);
    EXPECT_GE(split, 50);
    EXPECT_LT(split, 200);
    // The middle of the empty gap between the groups.
    EXPECT_EQ(split, 124);

    std::array<int, 256> flat{};
    flat[30] = 256;
    EXPECT_EQ(otsuThreshold(flat), 127);
}

TEST(SteadyDots, HoldDotsUntilTheirValueMovesPastTheMargin) {
    SteadyDots steady(10.0f / 255);
    Cells cells;
    cells.fill(0.5f);
    const PageRows first = blockPage(0, 0, 8, 16);
    EXPECT_EQ(steady.apply(first, cells), first);

    // Same values, a different pattern (as a dither might give): nothing moves.
    cells.fill(0.5f + 5.0f / 255);
    const PageRows shifted = blockPage(8, 0, 16, 16);
    EXPECT_EQ(steady.apply(shifted, cells), first);

    // One cell drifts past the margin from where it was set: only it follows.
    cells[3 * kDots + 12] = 0.5f + 12.0f / 255;
    PageRows expected = first;
    expected[3] |= 1u << (15 - 12);
    EXPECT_EQ(steady.apply(shifted, cells), expected);

    // Slow drift adds up from the value a dot was last set at, not the last frame's.
    cells.fill(0.5f + 11.0f / 255);
    cells[3 * kDots + 12] = 0.5f + 12.0f / 255;
    const PageRows drifted = steady.apply(shifted, cells);
    EXPECT_EQ(pageText(drifted), pageText(shifted));
}

TEST(SteadyDots, CalmAStillDitheredAnimation) {
    // A still grey scene with a little noise: Floyd-Steinberg alone redraws dots
    // every frame, with steady dots the page stays put.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    StreamOptions loose, calm;
    loose.quantise.dither = calm.quantise.dither = DitherMode::Floyd;
    calm.steadyMargin = 8;
    std::vector<PageRows> loosePages, calmPages;
    FrameStream looseStream(loose, [&](const PageFrame& page, std::string&) {
        loosePages.push_back(page.rows);
        return true;
    });
    FrameStream calmStream(calm, [&](const PageFrame& page, std::string&) {
        calmPages.push_back(page.rows);
        return true;
    });
    std::string error;
    for (int frame = 0; frame < 10; ++frame) {
        TimedPicture picture;
        picture.picture.width = picture.picture.height = 16;
        for (int i = 0; i < 256; ++i) {
            const float y = std::clamp(0.37f + noise(random), 0.0f, 1.0f);
            picture.picture.lumaAlpha.push_back(std::uint16_t(y * 65535));
            picture.picture.lumaAlpha.push_back(65535);
        }
        picture.startMicros = frame * 100000;
        picture.durationMicros = 100000;
        ASSERT_TRUE(looseStream.addPicture(picture, error));
        ASSERT_TRUE(calmStream.addPicture(picture, error));
    }
    int looseChanges = 0, calmChanges = 0;
    for (std::size_t i = 1; i < calmPages.size(); ++i) {
        looseChanges += loosePages[i] != loosePages[i - 1];
        calmChanges += calmPages[i] != calmPages[i - 1];
    }
    EXPECT_GT(looseChanges, 5);
    EXPECT_EQ(calmChanges, 0);
}

TEST(MaxFps, MergesFramesOfASlotIntoOnePageAtTheSlotStart) {
    StreamOptions options;
    options.quantise.threshold = 200;
    options.maxFramesPerSecond = 10;
    options.dot = kSquareDot;
    std::vector<PageFrame> pages;
    FrameStream stream(options, [&](const PageFrame& page, std::string&) {
        pages.push_back(page);
        return true;
    });
    // Six frames at 30 a second: black, white, black, then three white. The first
    // slot averages to two thirds ink (grey level 156, dark), the second to none.
    std::string error;
    for (int frame = 0; frame < 6; ++frame) {
        TimedPicture picture;
        picture.picture.width = picture.picture.height = 4;
        const bool black = frame == 0 || frame == 2;
        for (int i = 0; i < 16; ++i) {
            picture.picture.lumaAlpha.push_back(black ? 0 : 65535);
            picture.picture.lumaAlpha.push_back(65535);
        }
        picture.startMicros = std::llround(frame * 1e6 / 30);
        picture.durationMicros = std::llround((frame + 1) * 1e6 / 30) - picture.startMicros;
        ASSERT_TRUE(stream.addPicture(picture, error));
    }
    ASSERT_TRUE(stream.finish(error));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].startMicros, 0);
    EXPECT_EQ(pages[1].startMicros, 100000);
    EXPECT_EQ(litCount(pages[0].rows), 256);
    EXPECT_EQ(litCount(pages[1].rows), 0);
    EXPECT_EQ(stream.endMicros(), 200000);
}

} // namespace
} // namespace dotframes::test
