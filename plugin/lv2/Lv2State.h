#pragma once
// The LV2 state interface: the instance's 332-byte record (EngineState.h),
// byte for byte the VST 3 edition's, stored as one atom:Chunk property, so a
// record moves between the two editions unchanged.

#include <lv2/state/state.h>

namespace lumipane::lv2 {

extern const LV2_State_Interface kStateInterface;

} // namespace lumipane::lv2
