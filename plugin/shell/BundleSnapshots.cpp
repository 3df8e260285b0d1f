/*
 * Lists the processor class's two snapshot pictures, at scale factors 1 and 2, each file named
 * after the class ID text.
 */
#include "BundleSnapshots.h"

#include "PluginIds.h"

namespace lumipane {

std::vector<vst::ClassSnapshot> bundleSnapshots() {
    const std::string id = vst::classIdText(kProcessorUID.toTUID());
    return {{id, 1.0, "Snapshots/" + id + "_snapshot.png"},
            {id, 2.0, "Snapshots/" + id + "_snapshot_2.0x.png"}};
}

} // namespace lumipane
