#pragma once
// Identities a host stores in its projects: the two class IDs, and the
// parameter and unit IDs through which MIDI reaches the processor. None of
// them may change between releases.

#include "ParameterChanges.h"
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace lumipane {

inline const Steinberg::FUID kProcessorUID(0x4C554D49, 0x50414E45, 0x50524F43, 0x23080401);
inline const Steinberg::FUID kControllerUID(0x4C554D49, 0x50414E45, 0x43545243, 0x23080402);

// Parameter IDs (bypass, and channel parameters 0x10000 + channel x 256 +
// controller) are the engine's: see ParameterChanges.h.

inline constexpr Steinberg::Vst::UnitID kMidiControllerUnitId = 0x10000;
// One "program" unit per channel; its program list ID is the same number.
inline constexpr Steinberg::Vst::UnitID kProgramUnitBase = 0x100000;

inline constexpr const char* kPluginVersion = "23.8.4";
inline constexpr const char* kPluginVendor = "Murelight";

} // namespace lumipane
