// Windows has no video reader yet: a video input is refused with one line that says
// so and what to give instead.
#include "VideoInput.h"

namespace dotframes {

std::unique_ptr<FrameSource> openVideoSource(const std::filesystem::path&, std::FILE* file,
                                             const std::uint8_t*, std::size_t, std::int64_t,
                                             std::string& error) {
    std::fclose(file);
    error = "video is not yet supported on Windows (give its frames as PNG files or an animated "
            "GIF)";
    return nullptr;
}

} // namespace dotframes
