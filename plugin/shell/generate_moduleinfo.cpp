// Writes the bundle's moduleinfo.json from the module's own factory, so the file
// always says what the factory answers, with the editor pictures the bundle carries.

#include <cstdio>
#include <fstream>
#include <iostream>

#include "BundleSnapshots.h"
#include "ModuleEntry.h"
#include "ModuleInfo.h"
#include "PluginFactory.h"
#include "PluginIds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: lumipane_moduleinfo OUTPUT.json\n";
        return 2;
    }
    Steinberg::IPtr<lumipane::vst::PluginFactory> factory =
        Steinberg::owned(lumipane::vst::createModuleFactory());
    const std::string json = lumipane::vst::moduleInfoJson(
        *factory, "LUMIPANE", lumipane::kPluginVersion, lumipane::bundleSnapshots());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << json;
    out.close();
    if (!out) {
        std::cerr << "lumipane_moduleinfo: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
