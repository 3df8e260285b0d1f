#pragma once
// What the controller relays to its editors. The editor implements it; the
// controller keeps one relay per view it made and forwards processor messages
// through every one whose view is open.

#include <cstdint>
#include <vector>

namespace lumipane {

struct DisplayEngine;
struct DisplayFrame;

class EditorRelay {
  public:
    virtual ~EditorRelay() = default;
    // True from the editor's "GUIEditor:openGUI" until its "GUIEditor:closeGUI":
    // the processor counts this view among its open editors.
    virtual bool isOpen() const = 0;
    // "Processor:openGUI": the engine record to read from now on.
    virtual void attachEngine(DisplayEngine* engine) = 0;
    // The engine record is about to go away (the processor is disconnected or
    // the controller terminated): the editor must stop reading it.
    virtual void detachEngine() = 0;
    // "Processor:gbTimer", once for all views: appends every captured frame not
    // yet read, oldest first, and marks them read; false without an engine.
    virtual bool readPendingFrames(std::vector<DisplayFrame>& frames) = 0;
    // "Processor:gbTimer", for every open view: draws the frames read above.
    virtual void drawFrames(const std::vector<DisplayFrame>& frames) = 0;
    // "Processor:uiUpdate" and "Processor:setState": redraw everything from the engine.
    virtual void refreshDisplay() = 0;
    // "GUIEditor:gbValueUpdate": redraw what the command with this tag changed.
    virtual void onValueUpdate(int32_t tag) = 0;
};

} // namespace lumipane
