#pragma once
// Standard MIDI Files (formats 0 and 1) turned into a song: tempo maps,
// time-code division and both SysEx forms handled.

#include "Song.h"

#include <cstdint>
#include <vector>

namespace lumipane::play {

// Reads a whole file image. Keeps note-ons, controllers, program changes and
// complete SysEx messages (F0 events, F7-escaped packets joined up to their F7).
SongLoad readMidiFile(const std::vector<uint8_t>& fileBytes);

} // namespace lumipane::play
