#pragma once

// The fixed parts of the Standard MIDI File that dotreel writes: a format 1 header
// with one track at 480 ticks per quarter note, each message a sixteenth note
// (120 ticks) after the one before, and nothing else in the track.

#include <array>
#include <cstddef>
#include <cstdint>

namespace dotreel {

// "MThd", length 6, format 1, one track, 480 ticks per quarter note, then "MTrk".
inline constexpr std::array<std::uint8_t, 18> kFileHead = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00,
                                                           0x00, 0x06, 0x00, 0x01, 0x00, 0x01,
                                                           0x01, 0xE0, 0x4D, 0x54, 0x72, 0x6B};
inline constexpr std::size_t kTrackLengthOffset = 18;
inline constexpr std::size_t kTrackDataOffset = 22;

// A 120-tick delta time fits one variable-length byte.
inline constexpr std::uint8_t kMessageDelta = 0x78;
inline constexpr std::array<std::uint8_t, 4> kEndOfTrack = {kMessageDelta, 0xFF, 0x2F, 0x00};

// The largest number a track-length field holds.
inline constexpr std::uint64_t kMaxTrackLength = 0xFFFFFFFFu;

// Writes `value` as a MIDI variable-length quantity (seven bits a byte, most significant
// group first, bit 7 on all but the last) to `out`; returns the bytes used (1 to 5).
std::size_t writeVariableLength(std::uint32_t value, std::uint8_t* out);

// The four big-endian bytes of a track-length field.
std::array<std::uint8_t, 4> trackLengthField(std::uint32_t length);

} // namespace dotreel
