#include <gtest/gtest.h>

#include "Typeface.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    // Hand fontconfig's caches back so the leak checker sees only our own memory.
    lumipane::bitmaps::releaseTypefaces();
    return result;
}
