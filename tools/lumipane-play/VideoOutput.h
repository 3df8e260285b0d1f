#pragma once
// The editor's pictures of a song as a video with the sound of a recording. FFmpeg's
// libraries make it on Linux (VideoOutputPosix.cpp); the Windows build has no video
// yet (VideoOutputWin32.cpp).

#include "PlayCommand.h"
#include "PlayOptions.h"
#include "PluginSession.h"
#include "Song.h"

#include <string>

namespace lumipane::play {

// Empty when this build writes videos, otherwise why not.
std::string videoUnavailableReason();

// Plays `song` into `session` (display not yet opened) and writes the video that
// `options` asks for. Returns the exit status: 0, 1, or 128 plus the number of the
// signal that stopped it (see StopSignals.h).
int writeSongVideo(PluginSession& session, const Song& song, const PlayOptions& options,
                   const PlayStreams& streams);

} // namespace lumipane::play
