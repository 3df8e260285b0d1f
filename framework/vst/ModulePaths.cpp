#include "ModulePaths.h"

namespace lumipane::vst {
namespace {

#ifdef _WIN32
constexpr std::string_view kPathSeparators = "/\\";
#else
constexpr std::string_view kPathSeparators = "/";
#endif

} // namespace

std::string folderOfBinary(std::string_view binaryPath) {
    const std::size_t separator = binaryPath.find_last_of(kPathSeparators);
    return separator == std::string_view::npos ? std::string()
                                               : std::string(binaryPath.substr(0, separator));
}

std::string bundleResourcesFolder(std::string_view binaryFolder) {
    // The binary sits in Contents/<architecture>/; Resources is its sibling,
    // joined with the separator the path already uses.
    const std::size_t separator = binaryFolder.find_last_of(kPathSeparators);
    if (separator == std::string_view::npos || separator == 0)
        return {};
    return std::string(binaryFolder.substr(0, separator + 1)) + "Resources";
}

} // namespace lumipane::vst
