#pragma once
// The loaded plug-in's editor opened without a window, through the view's off-screen
// extension: the player moves its clock with the song and reads the pixels it shows,
// exactly those a window would show.

#include "PluginSession.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumipane::play {

class EditorCanvas {
  public:
    // Opens the editor of `session` off-screen and lets the session follow it. Null
    // with the reason in `error` when the plug-in has no such editor.
    static std::unique_ptr<EditorCanvas> open(PluginSession& session, std::string& error);
    // Removes the view; call before the session ends.
    ~EditorCanvas();
    EditorCanvas(const EditorCanvas&) = delete;
    EditorCanvas& operator=(const EditorCanvas&) = delete;

    int width() const { return pictureWidth; }
    int height() const { return pictureHeight; }
    // Reads what the editor shows now; true when it differs from the last reading
    // (the first reading always counts as a change).
    bool read();
    // 0xFFRRGGBB, row by row, width() words per row.
    const std::vector<uint32_t>& pixels() const { return current; }

  private:
    EditorCanvas() = default;
    struct View;
    std::unique_ptr<View> view;
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::vector<uint32_t> current;
    std::vector<uint32_t> scratch;
    bool readBefore = false;
};

} // namespace lumipane::play
