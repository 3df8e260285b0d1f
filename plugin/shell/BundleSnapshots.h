#pragma once
// The pictures of the editor that the bundle carries in Contents/Resources/Snapshots for
// hosts' plug-in browsers: the processor class's picture at scale factors 1 and 2. The
// module info lists them and the snapshot program draws them under these names.

#include <vector>

#include "ModuleInfo.h"

namespace lumipane {

std::vector<vst::ClassSnapshot> bundleSnapshots();

} // namespace lumipane
