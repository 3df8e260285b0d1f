// The plug-in's pictures in the bundle: each one the module info lists is there, at the
// editor's size times its scale factor, and shows the "Dot Matrix" screen with the
// dot page it was drawn with.

#include <gtest/gtest.h>

#include <cairo.h>

#include "BundleSnapshots.h"
#include "LcdProbes.h"

namespace lumipane::test {
namespace {

constexpr lumigui::CColor kOrange{219, 113, 35, 255};

lumigui::CColor pixelOf(cairo_surface_t* image, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    const uint32_t argb = reinterpret_cast<const uint32_t*>(row)[x];
    return {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
}

TEST(Snapshots, EachListedPictureShowsTheDotMatrixScreenAtItsScale) {
    const auto snapshots = bundleSnapshots();
    ASSERT_EQ(snapshots.size(), 2u);
    for (const vst::ClassSnapshot& snapshot : snapshots) {
        const std::string path =
            std::string(LUMIPANE_BUNDLE_PATH) + "/Contents/Resources/" + snapshot.path;
        cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << path;
        const double scale = snapshot.scaleFactor;
        EXPECT_EQ(cairo_image_surface_get_width(image), int(480 * scale)) << path;
        EXPECT_EQ(cairo_image_surface_get_height(image), int(288 * scale)) << path;
        // The beam across row 1 (columns 5 to 14) is lit, the corners are not.
        for (const auto& [row, column, lit] :
             {std::tuple{1, 5, true}, std::tuple{1, 14, true}, std::tuple{11, 1, true},
              std::tuple{0, 0, false}, std::tuple{15, 15, false}, std::tuple{5, 8, false}}) {
            const lumigui::CPoint c = dotCentre(1, row, column);
            EXPECT_EQ(looksLit(pixelOf(image, int(c.x * scale), int(c.y * scale)), kOrange), lit)
                << path << " row " << row << " column " << column;
        }
        cairo_surface_destroy(image);
    }
}

} // namespace
} // namespace lumipane::test
