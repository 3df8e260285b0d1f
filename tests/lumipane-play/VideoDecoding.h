#pragma once
// A written video read back with libavformat and libavcodec, for the tests: what the
// container holds, every picture's time, chosen pictures as RGB, and the sound as
// mono samples.

#include "PictureDecoding.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumipane::play {

struct DecodedVideo {
    bool ok = false;
    std::string container; // libavformat's name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    std::string videoCodec;
    int width = 0;
    int height = 0;
    double framesPerSecond = 0;
    int64_t frames = 0;
    double videoSeconds = 0;             // the last picture's time plus one frame
    std::map<int64_t, Picture> pictures; // by frame index, those asked for
    std::string audioCodec;              // empty: no sound
    int audioRate = 0;
    std::vector<float> audio; // mono, from video time 0 (the encoder's priming dropped)
    double audioSeconds() const { return audioRate ? double(audio.size()) / audioRate : 0; }
};

// Decodes the file; the pictures of the frames in `wanted` are kept.
DecodedVideo decodeVideo(const std::string& path, const std::vector<int64_t>& wanted = {});

} // namespace lumipane::play
