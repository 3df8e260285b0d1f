#include "VideoOutput.h"

namespace lumipane::play {

// Debian has no FFmpeg built for MinGW to encode with.
std::string videoUnavailableReason() {
    return "videos are made on Linux only for now (use --gif or --png here)";
}

int writeSongVideo(PluginSession&, const Song&, const PlayOptions& options,
                   const PlayStreams& streams) {
    std::fprintf(streams.err, "lumipane-play: %s: %s\n", options.outputPath.c_str(),
                 videoUnavailableReason().c_str());
    return 1;
}

} // namespace lumipane::play
