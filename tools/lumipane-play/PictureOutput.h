#pragma once
// The editor's pictures of a song: PNG files or an animated GIF, drawn by the loaded
// plug-in's own editor off-screen.

#include "PlayCommand.h"
#include "PlayOptions.h"
#include "PluginSession.h"
#include "Song.h"

namespace lumipane::play {

// Plays `song` into `session` (display not yet opened) and writes the pictures that
// `options` asks for. Returns the exit status (0, 1, or 130 when interrupted).
int writeSongPictures(PluginSession& session, const Song& song, const PlayOptions& options,
                      const PlayStreams& streams);

} // namespace lumipane::play
