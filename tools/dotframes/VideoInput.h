#pragma once
// Videos: each decoded frame with the time its stream gives it.

#include <filesystem>
#include <memory>
#include <string>

#include "FrameSource.h"

namespace dotframes {

// Opens the video at `path`; null with the reason in `error` when it cannot be read
// (or, on a system without a video reader, why not).
std::unique_ptr<FrameSource> openVideoSource(const std::filesystem::path& path, std::string& error);

} // namespace dotframes
