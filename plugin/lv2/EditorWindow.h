#pragma once
// The LV2 UI: the plug-in's editor, made by the VST 3 controller as for any
// host, embedded in the LV2 host's window. The controller, one for all UIs of
// a DSP instance, talks to an InstancePeer instead of a processor; the
// editor's descriptor handlers and timers run on a run loop that the host's
// idle calls turn.

#include <cstdint>
#include <memory>

#include <lv2/ui/ui.h>

#include "Lv2Instance.h"

namespace lumipane::lv2 {

class EditorWindow {
  public:
    // Opens the editor of `instance` in the X11 window `parent` at `scale` (1
    // for the host's own pixels), reporting its size through `resize` when the
    // host gave it. Null when the editor can't be opened there.
    static std::unique_ptr<EditorWindow> open(Lv2Instance& instance, uintptr_t parent, float scale,
                                              const LV2UI_Resize* resize);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // The editor's own child window of `parent`.
    uintptr_t window() const { return child; }
    // The host's idle call: serves what is ready and due, without waiting.
    void idle();
    // A new scale from the host: the editor redraws at it and asks for its new size;
    // false for a scale it can't take.
    bool setScale(float scale);

  private:
    struct Parts;
    explicit EditorWindow(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts;
    uintptr_t child = 0;
};

} // namespace lumipane::lv2
