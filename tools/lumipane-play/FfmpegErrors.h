#pragma once
// FFmpeg's error codes as the words it has for them.

extern "C" {
#include <libavutil/error.h>
}

#include <string>

namespace lumipane::play {

inline std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace lumipane::play
