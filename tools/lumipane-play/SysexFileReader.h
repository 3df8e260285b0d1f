#pragma once
// SysEx message files: binary .syx files (one or more F0 ... F7 messages) and
// text files with one message per line as hex pairs. Their messages play a
// sixteenth note apart from the start, as the dotreel converter lays them out.

#include "Song.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumipane::play {

// 120 ticks at 480 per quarter note: a sixteenth note.
inline constexpr int64_t kMessageSpacingTicks = 120;
inline constexpr int64_t kMessageTicksPerQuarter = 480;

// Every F0 ... F7 run in the file, in order. Bytes outside messages are skipped;
// a message broken by another status byte or by the end of the file is dropped.
SongLoad readSyxFile(const std::vector<uint8_t>& fileBytes);

// One message per line, read by dotreel's line rule (upper-case hex pairs, F0
// first, data below 80H, F7 last; a high data byte ends the message early).
SongLoad readHexTextFile(const std::vector<uint8_t>& fileBytes);

// dotreel's reading of one line; returns the message bytes or an empty vector
// when the line is refused.
std::vector<uint8_t> parseHexSysexLine(std::string_view line);

} // namespace lumipane::play
