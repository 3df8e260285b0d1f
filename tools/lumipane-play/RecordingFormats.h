#pragma once
// The containers a recording of a song comes in, as FFmpeg's demuxers are named:
// never a playlist or a list of files, which would bring in sound from files
// nobody named.

namespace lumipane::play {

inline constexpr const char* kRecordingDemuxers = "wav,flac,mp3,ogg,mov,matroska,aac";
// The same, as the user knows them.
inline constexpr const char* kRecordingContainers =
    "WAV, FLAC, MP3, Ogg, MP4/M4A/MOV, Matroska/WebM or AAC";

} // namespace lumipane::play
