#pragma once
// Videos as a frame source: each decoded frame with the time its stream gives it,
// so variable frame rates keep their timing. Linux reads them through FFmpeg's
// libraries; a build without a video reader refuses with the reason.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "FrameSource.h"

namespace dotframes {

// Reads the video `path` from its open `file` (taken over), whose first `headSize`
// bytes, `head`, the caller has read; starting near `fromMicros` (the key frame at or
// before it; earlier frames may still come, and are cut by the caller). Frame times
// count from the stream's start. Null with the reason in `error`, without the path;
// the source's own errors name the path.
std::unique_ptr<FrameSource> openVideoSource(const std::filesystem::path& path, std::FILE* file,
                                             const std::uint8_t* head, std::size_t headSize,
                                             std::int64_t fromMicros, std::string& error);

} // namespace dotframes
