#pragma once
// The loaded plug-in's editor in a top-level window, as a host shows it, with the
// song played into the plug-in in real time: an X window (EditorWindow.cpp) or a
// Win32 one (EditorWindowWin32.cpp).

#include "PlayCommand.h"
#include "PlayOptions.h"
#include "PluginSession.h"
#include "Song.h"

namespace lumipane::play {

// Opens the window, plays `song` and keeps the window until it is closed or Ctrl-C;
// Space pauses and resumes the song. Returns the exit status: 0 closed, 1 no
// display or no editor, 130 interrupted.
int showSongInWindow(PluginSession& session, const Song& song, const PlayOptions& options,
                     const PlayStreams& streams);

} // namespace lumipane::play
