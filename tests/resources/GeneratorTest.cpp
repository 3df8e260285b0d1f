// The generator's own check, which fails the build on a bad image.

#include <gtest/gtest.h>

#include "BitmapCatalog.h"
#include "Canvas.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace lumipane::bitmaps {
namespace {

// Before each test, a complete fresh set of bitmaps is written into a temp folder named after the
// process id and the test name, so no two tests or runs share files. remove_all clears anything
// left by an earlier run, and the ASSERT stops the test if writing fails.
class GeneratorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("lumipane-bitmaps-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::string error;
        ASSERT_TRUE(writeBitmaps(dir_, error)) << error;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(GeneratorTest, FreshOutputPassesTheCheck) {
    std::string error;
    EXPECT_TRUE(verifyBitmaps(dir_, error)) << error;
    // The catalog must list exactly 32 bitmaps.
    EXPECT_EQ(bitmapCatalog().size(), 32u);
}

TEST_F(GeneratorTest, MissingImageFailsTheCheckByName) {
    // When one catalog file is deleted, verifyBitmaps must fail and its error text must name that
    // file.
    std::filesystem::remove(dir_ / "edtBtn_07.png");
    std::string error;
    EXPECT_FALSE(verifyBitmaps(dir_, error));
    EXPECT_NE(error.find("edtBtn_07.png"), std::string::npos) << error;
}

TEST_F(GeneratorTest, WrongSizeFailsTheCheckByName) {
    std::string error;
    // Replaces main1Dot.png with a blank 28 x 16 canvas. The error must carry both the file name
    // and the size it found, written as "28 x 16".
    ASSERT_TRUE(Canvas(28, 16).writePng(dir_ / "main1Dot.png", error)) << error;
    EXPECT_FALSE(verifyBitmaps(dir_, error));
    EXPECT_NE(error.find("main1Dot.png"), std::string::npos) << error;
    EXPECT_NE(error.find("28 x 16"), std::string::npos) << error;
}

TEST_F(GeneratorTest, FileThatIsNoPngFailsTheCheck) {
    // Overwrites the strip with plain text, so the file exists but cannot be read as a PNG.
    std::ofstream(dir_ / "charset.png", std::ios::trunc) << "not an image";
    std::string error;
    EXPECT_FALSE(verifyBitmaps(dir_, error));
    EXPECT_NE(error.find("charset.png"), std::string::npos) << error;
}

TEST(GeneratorOutput, UnwritableFolderIsReported) {
    std::string error;
    // Linux does not allow creating folders under /proc, so writing fails there, and the failure
    // must come with a non-empty message.
    EXPECT_FALSE(writeBitmaps("/proc/lumipane-no-such-folder", error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace lumipane::bitmaps
