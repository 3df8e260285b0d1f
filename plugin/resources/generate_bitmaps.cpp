// Draws the editor's bitmaps into a folder and checks them:
//   lumipane_bitmaps <output folder> [--preview <png>] [--screens <png>]
// Exits with 1 (failing the build) when an image cannot be drawn or written,
// or when a written image is missing or has the wrong size.

#include "BitmapCatalog.h"
#include "Preview.h"
#include "Typeface.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

namespace {

int run(int argc, char** argv) {
    using namespace lumipane::bitmaps;
    std::filesystem::path outputDir;
    std::filesystem::path previewFile;
    std::filesystem::path screensFile;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if ((arg == "--preview" || arg == "--screens") && i + 1 < argc) {
            (arg == "--preview" ? previewFile : screensFile) = argv[++i];
        } else if (!arg.starts_with("--") && outputDir.empty()) {
            outputDir = arg;
        } else {
            std::cerr << "usage: lumipane_bitmaps <output folder> [--preview <png>] "
                         "[--screens <png>]\n";
            return 1;
        }
    }
    if (outputDir.empty()) {
        std::cerr << "lumipane_bitmaps: no output folder given\n";
        return 1;
    }
    std::string error;
    if (!writeBitmaps(outputDir, error) || !verifyBitmaps(outputDir, error)) {
        std::cerr << "lumipane_bitmaps: " << error << '\n';
        return 1;
    }
    if (!previewFile.empty() && !renderLcdPreview().writePng(previewFile, error)) {
        std::cerr << "lumipane_bitmaps: " << error << '\n';
        return 1;
    }
    if (!screensFile.empty() && !renderScreensPreview().writePng(screensFile, error)) {
        std::cerr << "lumipane_bitmaps: " << error << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int status = 1;
    try {
        status = run(argc, argv);
    } catch (const std::exception& failure) {
        std::cerr << "lumipane_bitmaps: " << failure.what() << '\n';
    }
    lumipane::bitmaps::releaseTypefaces();
    return status;
}
