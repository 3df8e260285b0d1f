#pragma once
// Recordings made on the spot for the tests through FFmpeg's encoders and muxers,
// damaged on purpose where a test needs it.

#include <cstdint>
#include <string>

namespace lumipane::play {

// A recording coded by `encoder` ("libopus", "flac", "aac", ...) in `muxer`
// ("matroska", "flac", "ipod", ...), mono at 48 kHz: a 1 kHz tone of `seconds` whose last packet is
// stamped `lateMillis` after where it belongs. False when it could not be written.
bool writeRecording(const std::string& path, const char* encoderName, const char* muxer,
                    double seconds, int64_t lateMillis = 0);

} // namespace lumipane::play
