#pragma once
// A module's factory described in the VST 3 module-info format (the bundle's
// Contents/Resources/moduleinfo.json), which hosts read to list the classes
// without loading the module.

#include <string>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"

namespace lumipane::vst {

// A picture of a class's editor in the bundle, as host browsers show it.
struct ClassSnapshot {
    std::string classId; // 32 hex digits, as in the JSON
    double scaleFactor;
    std::string path; // relative to Contents/Resources
};

// The class ID as module info writes it: its four 32-bit words in order, in
// upper-case hex (FUID's text, the same on every platform).
std::string classIdText(const Steinberg::TUID id);

// Everything the factory answers, as JSON text.
std::string moduleInfoJson(Steinberg::IPluginFactory& factory, const std::string& moduleName,
                           const std::string& moduleVersion,
                           const std::vector<ClassSnapshot>& snapshots = {});

} // namespace lumipane::vst
