/*
 * Helpers that finish building a Song. addSysexEvent copies a message into the shared byte pool
 * and indexes it from a new event, and finishSong, once all events are in, puts them in time order
 * and bounds the end. Nothing sorts events added after finishSong.
 */
#include "Song.h"

#include <algorithm>

namespace lumipane::play {

void addSysexEvent(Song& song, int64_t sample, const uint8_t* bytes, size_t size) {
    SongEvent event;
    event.sample = sample;
    event.kind = SongEventKind::SysEx;
    // Taken before the insert, so the offset marks where the copied bytes begin.
    event.sysexOffset = uint32_t(song.sysexBytes.size());
    event.sysexSize = uint32_t(size);
    song.sysexBytes.insert(song.sysexBytes.end(), bytes, bytes + size);
    song.events.push_back(event);
}

bool finishSong(Song& song) {
    std::stable_sort(song.events.begin(), song.events.end(),
                     [](const SongEvent& a, const SongEvent& b) { return a.sample < b.sample; });
    const int64_t lastEvent = song.events.empty() ? 0 : song.events.back().sample;
    // Checked first, so that the trailing silence is added only to a time that fits.
    if (lastEvent > kMaxSongSamples)
        return false;
    // With the last event at 44100, an endSample of 2000000 becomes 485100, and an endSample of 0
    // is raised to 44100.
    song.endSample = std::clamp(song.endSample, lastEvent, lastEvent + kMaxTrailingSamples);
    return true;
}

} // namespace lumipane::play
