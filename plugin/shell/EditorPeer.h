#pragma once
// The processor's end of the editor's message protocol against one engine record:
// it counts the open editors and starts or stops the frames they draw, captures a
// frame at every timer tick, and carries out the editors' commands and file choices.
// Its answers leave through `link`'s connection. The VST 3 processor holds one; the
// LV2 UI plays the processor with another against the instance's engine.

#include <cstdint>
#include <memory>

#include "EngineGuard.h"
#include "public.sdk/source/vst/vstcomponentbase.h"

namespace lumipane {

class Clipboard;

class EditorPeer {
  public:
    explicit EditorPeer(Steinberg::Vst::ComponentBase& link);
    ~EditorPeer();
    EditorPeer(const EditorPeer&) = delete;
    EditorPeer& operator=(const EditorPeer&) = delete;

    // The record to answer for (not owned), and the system clipboard on first use;
    // throws std::bad_alloc.
    void prepare(GuardedEngine* record);
    // An editor message: carries it out, sets `result` and returns true; any other
    // message (or none while no record is set) is left to the caller.
    bool handle(Steinberg::Vst::IMessage* message, Steinberg::tresult& result);

    // Editors opened and not yet closed ("GUIEditor:openGUI" less "GUIEditor:closeGUI").
    int32_t openEditorCount() const { return openEditors; }
    // Sends a message carrying the engine's address in "gbset"; false when no
    // message could be created.
    bool sendEngineAddress(const char* messageId);
    // Offers the engine again to editors still open after a disconnect or a
    // terminate, which detached them from it; they would otherwise stay blank.
    void reofferEngineToOpenEditors();
    // Applies one editor command and answers it when the command set says so.
    void executeCommand(int32_t tag, float value);
    // Sends "GUIEditor:gbValueUpdate" with this tag and value.
    void sendValueUpdate(int32_t tag, float value);

  private:
    using Handler = Steinberg::tresult (EditorPeer::*)(Steinberg::Vst::IMessage*);
    struct MessageRoute {
        const char* id;
        Handler handler;
    };
    static const MessageRoute routes[];

    Steinberg::tresult onEditorOpen(Steinberg::Vst::IMessage* message);
    Steinberg::tresult onEditorClose(Steinberg::Vst::IMessage* message);
    Steinberg::tresult onEditorTimer(Steinberg::Vst::IMessage* message);
    Steinberg::tresult onValueChange(Steinberg::Vst::IMessage* message);
    Steinberg::tresult onFileSelect(Steinberg::Vst::IMessage* message);
    // Sends "Processor:openGUI" and starts the frames an open editor draws.
    void offerEngineToEditor();

    Steinberg::Vst::ComponentBase& link;
    GuardedEngine* engine = nullptr;
    int32_t openEditors = 0;
    std::unique_ptr<Clipboard> clipboard;
};

} // namespace lumipane
