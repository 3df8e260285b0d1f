#pragma once
// How long a WAV file says its sound is, and how much of it the file holds. FFmpeg
// trusts a WAV's header only when the file is as long as it says, and otherwise
// guesses the length from what is there: a recording cut short would pass for a
// short one.

#include <cstdint>
#include <cstdio>

namespace lumipane::play {

struct WavLength {
    int64_t declaredMillis = -1;
    int64_t heldMillis = -1;
};

// The lengths of the WAV in `file` (a regular file; read from its start, left
// anywhere); false when it is not a WAV, or one that does not say (a header
// written before the recording ended, a data chunk of unknown size).
bool readWavLength(std::FILE* file, WavLength& length);

} // namespace lumipane::play
