#pragma once
// Where a module's parts lie in its bundle, from the path of its binary
// (UTF-8; on Windows either separator).

#include <string>
#include <string_view>

namespace lumipane::vst {

// The folder part of a binary's path ("" when it has none).
std::string folderOfBinary(std::string_view binaryPath);

// The bundle's Resources folder for the folder holding the binary:
// ".../X.vst3/Contents/<architecture>" gives ".../X.vst3/Contents/Resources".
std::string bundleResourcesFolder(std::string_view binaryFolder);

} // namespace lumipane::vst
