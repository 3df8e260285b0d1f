#pragma once
// A song as the player feeds it to the plug-in: channel and SysEx events in
// time order, each at its exact sample position from the start of the song.

#include <cstdint>
#include <string>
#include <vector>

namespace lumipane::play {

// The player drives the plug-in at this rate, as a typical host would.
inline constexpr int64_t kSampleRate = 44100;

// Longer songs are refused: a damaged time field could otherwise ask for years
// of playing.
inline constexpr int64_t kMaxSongSamples = 24 * 3600 * kSampleRate;
// Silence after the last event counts only this far: an end-of-track far
// beyond the music is not played out.
inline constexpr int64_t kMaxTrailingSamples = 10 * kSampleRate;

enum class SongEventKind : uint8_t { NoteOn, Controller, ProgramChange, SysEx };

struct SongEvent {
    int64_t sample = 0; // position from the start of the song
    SongEventKind kind = SongEventKind::NoteOn;
    uint8_t channel = 0; // 0..15
    uint8_t number = 0;  // note or controller number
    uint8_t value = 0;   // velocity, controller value or program
    // SysEx only: the complete message, F0 through F7, in Song::sysexBytes.
    uint32_t sysexOffset = 0;
    uint32_t sysexSize = 0;
};

struct Song {
    std::vector<SongEvent> events;   // sorted by sample, stable in file order
    std::vector<uint8_t> sysexBytes; // pool shared by all SysEx events
    int64_t endSample = 0;           // end of the last track (at least the last event)
};

// Outcome of reading a song file: either a song or the reason it was refused.
struct SongLoad {
    Song song;
    std::string error;   // empty on success
    std::string warning; // what plays but a module may not take, or empty
    bool ok() const { return error.empty(); }
};

// Adds a SysEx event whose bytes are copied into the song's pool.
void addSysexEvent(Song& song, int64_t sample, const uint8_t* bytes, size_t size);

// Sorts the events by sample position, keeping file order for equal positions,
// and makes endSample cover the last event but reach at most
// kMaxTrailingSamples past it. Returns false for a song longer than
// kMaxSongSamples.
bool finishSong(Song& song);

} // namespace lumipane::play
