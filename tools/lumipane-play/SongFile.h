#pragma once
// Opens a song file of any kind the player understands and reads it.

#include "Song.h"

#include <string>

namespace lumipane::play {

// Larger files are refused rather than read into memory: no song file of
// display messages comes near this size.
inline constexpr uintmax_t kMaxSongFileBytes = 16u << 20;

// Chooses the reader by the name's extension (case-insensitive): .mid and .midi
// are Standard MIDI Files, .syx binary SysEx, .txt hex SysEx lines; a file with
// another name is read as a Standard MIDI File when it starts with "MThd".
// Errors name the reason only; the caller adds the path.
SongLoad readSongFile(const std::string& path);

} // namespace lumipane::play
