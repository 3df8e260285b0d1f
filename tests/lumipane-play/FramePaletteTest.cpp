// A GIF frame's palette: the colours a frame uses, exact while they fit; more are
// merged so that every colour stays near its own, whatever order they came in.

#include "FramePalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace lumipane::play {
namespace {

int farthestChannel(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift : {16, 8, 0})
        largest = std::max(largest, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return largest;
}

// Shades of the glass over four inks, as the editor's picture has them: each ink
// lightened by the sheen and tinted by the shadow's edge, a level at a time.
std::vector<uint32_t> glassShades() {
    std::vector<uint32_t> colors;
    for (uint32_t ink : {0xDB7123u, 0x0E0D16u, 0x6B4933u, 0x59321Au})
        for (int light = 0; light < 30; ++light)
            for (int shade = 0; shade < 10; ++shade) {
                uint32_t rgb = 0;
                for (int shift : {16, 8, 0}) {
                    const int c = int(ink >> shift & 0xFF);
                    const int tint = shift == 16 ? -shade : shift == 0 ? shade : 0;
                    rgb |= uint32_t(std::clamp(c + light + tint, 0, 255)) << shift;
                }
                colors.push_back(rgb);
            }
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    return colors;
}

TEST(FramePalette, ColoursThatFitAreExactInTheirOrder) {
    FramePalette palette;
    for (int frame = 0; frame < 3; ++frame) { // each frame starts afresh
        const std::vector<uint32_t> colors = {0x112233u + uint32_t(frame), 0xFF000000u | 0x445566u,
                                              0x778899u};
        palette.begin(255);
        for (int repeat = 0; repeat < 3; ++repeat)
            for (uint32_t c : colors)
                palette.add(c, 2);
        EXPECT_TRUE(palette.finish());
        const std::vector<uint32_t> expected = {colors[0], 0x445566u, 0x778899u};
        EXPECT_EQ(palette.colors(), expected);
        for (size_t i = 0; i < colors.size(); ++i)
            EXPECT_EQ(palette.indexOf(colors[i]), i);
    }
    palette.begin(255);
    EXPECT_TRUE(palette.finish());
    EXPECT_EQ(palette.colors().size(), 1u); // a GIF palette is never empty
}

TEST(FramePalette, MoreColoursThanRoomAreMergedNearTheirOwnInAnyOrder) {
    const std::vector<uint32_t> colors = glassShades();
    ASSERT_GT(colors.size(), 1000u);
    std::vector<uint32_t> palettes[2];
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<uint32_t> order = colors;
        std::shuffle(order.begin(), order.end(), std::mt19937(unsigned(pass)));
        FramePalette palette;
        palette.begin(255);
        for (uint32_t c : order)
            palette.add(c, 1 + c % 7);
        EXPECT_FALSE(palette.finish());
        ASSERT_LE(palette.colors().size(), 255u);
        int worst = 0;
        for (uint32_t c : colors) {
            const uint8_t index = palette.indexOf(c);
            ASSERT_LT(index, palette.colors().size());
            worst = std::max(worst, farthestChannel(c, palette.colors()[index]));
        }
        EXPECT_LE(worst, 4);
        palettes[pass] = palette.colors();
    }
    EXPECT_EQ(palettes[0], palettes[1]);
}

} // namespace
} // namespace lumipane::play
