#pragma once
// What the controller relays to an open editor. The editor implements it;
// the controller only forwards processor messages through it.

#include <cstdint>
#include <string>

namespace lumipane {

struct DisplayEngine;

class EditorRelay {
  public:
    virtual ~EditorRelay() = default;
    // "Processor:openGUI": the engine record to read from now on.
    virtual void attachEngine(DisplayEngine* engine) = 0;
    // The engine record is about to go away (the processor is disconnected or
    // the controller terminated): the editor must stop reading it.
    virtual void detachEngine() = 0;
    // "Processor:gbTimer": draw every captured frame not yet drawn, oldest first.
    virtual void drawPendingFrames() = 0;
    // "Processor:uiUpdate" and "Processor:setState": redraw everything from the engine.
    virtual void refreshDisplay() = 0;
    // "GUIEditor:gbValueUpdate": redraw what the command with this tag changed.
    virtual void onValueUpdate(int32_t tag) = 0;
    // "Processor:fileError": the export to `path` (UTF-8) with this file tag failed
    // for `reason`; the user is told.
    virtual void onFileError(int32_t /*tag*/, const std::string& /*path*/,
                             const std::string& /*reason*/) {}
};

} // namespace lumipane
