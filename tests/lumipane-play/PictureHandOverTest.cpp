// The hand-over of pictures to the encoding thread: every picture encoded once and
// in order with its own pixels (the buffers go round many times), unchanged pictures
// passed on without their pixels, the first failure told to the drawing side, and
// pictures still waiting dropped without a hang when the video is given up.

#include "PictureHandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace lumipane::play {
namespace {

std::vector<uint32_t> pictureOf(uint32_t number) {
    return std::vector<uint32_t>(64, number);
}

TEST(PictureHandOver, EncodesEveryPictureInOrderWithItsOwnPixels) {
    struct Seen {
        uint32_t first; // pixel 0 of a changed picture, or the number passed unchanged
        bool uniform;
        bool changed;
    };
    std::vector<Seen> seen; // written by the encoding thread only, read after finish()
    PictureHandOver handOver([&](const std::vector<uint32_t>& pixels, bool changed, std::string&) {
        if (changed) {
            bool uniform = true;
            for (uint32_t pixel : pixels)
                uniform = uniform && pixel == pixels[0];
            seen.push_back({pixels[0], uniform, true});
        } else {
            seen.push_back({0, true, false});
        }
        // A slow encoder now and then, so that the drawing side waits for buffers.
        if (seen.size() % 50 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    });
    std::string error;
    constexpr uint32_t kPictures = 500;
    for (uint32_t n = 0; n < kPictures; ++n) {
        // Every third picture unchanged: its pixels must not be looked at.
        const bool changed = n % 3 != 1;
        ASSERT_TRUE(handOver.add(changed ? pictureOf(n) : pictureOf(0xDEAD), changed, error))
            << error;
    }
    ASSERT_TRUE(handOver.finish(error)) << error;
    ASSERT_EQ(seen.size(), size_t(kPictures));
    for (uint32_t n = 0; n < kPictures; ++n) {
        const bool changed = n % 3 != 1;
        EXPECT_EQ(seen[n].changed, changed) << n;
        if (changed) {
            EXPECT_EQ(seen[n].first, n) << n;
            EXPECT_TRUE(seen[n].uniform) << "picture " << n << " mixed with another";
        }
    }
}

TEST(PictureHandOver, TheFirstFailureIsToldAndNothingIsEncodedAfterIt) {
    std::atomic<int> calls{0};
    PictureHandOver handOver([&](const std::vector<uint32_t>& pixels, bool, std::string& why) {
        ++calls;
        if (pixels[0] == 7) {
            why = "disk full at seven";
            return false;
        }
        return true;
    });
    std::string error;
    bool refused = false;
    // The failure shows in a later add() (once the thread got to it) or in finish().
    for (uint32_t n = 0; n < 100 && !refused; ++n)
        refused = !handOver.add(pictureOf(n), true, error);
    if (refused) {
        EXPECT_EQ(error, "disk full at seven");
    }
    error.clear();
    EXPECT_FALSE(handOver.finish(error));
    EXPECT_EQ(error, "disk full at seven");
    EXPECT_EQ(calls.load(), 8);
}

TEST(PictureHandOver, GivingUpDropsWaitingPicturesWithoutAHang) {
    std::atomic<int> calls{0};
    std::atomic<bool> release{false};
    {
        PictureHandOver handOver([&](const std::vector<uint32_t>&, bool, std::string&) {
            ++calls;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        });
        std::string error;
        // The first is being encoded, the rest wait in the buffers.
        for (uint32_t n = 0; n < 4; ++n)
            ASSERT_TRUE(handOver.add(pictureOf(n), true, error)) << error;
        while (calls == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        release = true;
    } // destroyed without finish()
    EXPECT_GE(calls.load(), 1);
    EXPECT_LE(calls.load(), 4);
}

} // namespace
} // namespace lumipane::play
