#pragma once
// The identities a host stores in its sessions: the plug-in's URI and the key
// of its saved record. Neither may change between releases; the Turtle files
// are generated with the same strings.

namespace lumipane::lv2 {

inline constexpr const char* kPluginUri = "urn:murelight:lumipane";
// The editor window (an X11 UI in a binary of its own).
inline constexpr const char* kUiUri = "urn:murelight:lumipane#ui";
inline constexpr const char* kStateKeyUri = "urn:murelight:lumipane#record";

// Port indexes, as lumipane.ttl numbers them.
enum Port : unsigned {
    kMidiInPort = 0,
    kLeftOutPort = 1,
    kRightOutPort = 2,
    // state:StateChanged when the user edits (an atom sequence out).
    kNotifyPort = 3,
    kPortCount = 4
};

} // namespace lumipane::lv2
