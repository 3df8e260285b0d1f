#pragma once
// The edit controller: publishes the parameters through which the host
// delivers channel volume, expression and program change (with their MIDI
// mapping and units) plus bypass, creates the editor, and relays what the
// processor sends to that editor.

#include "EditorRelay.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

namespace lumipane {

class MainVSTController : public Steinberg::Vst::EditControllerEx1,
                          public Steinberg::Vst::IMidiMapping {
  public:
    static Steinberg::FUnknown* createInstance(void* context);

    // Builds the editor view for `controller` (480 x 288) and names the relay
    // the controller talks to; null when no view can be made. Installed once,
    // at module load, by the editor's code when it is linked into the module.
    using EditorFactory = Steinberg::IPlugView* (*)(MainVSTController& controller,
                                                    EditorRelay*& relay);
    static void setEditorFactory(EditorFactory factory);

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    // IEditController
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    // IConnectionPoint
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    // IUnitInfo
    Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type,
                                               Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 busIndex, Steinberg::int32 channel,
                                               Steinberg::Vst::UnitID& unitId) override;
    // IMidiMapping
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(
        Steinberg::int32 busIndex, Steinberg::int16 channel,
        Steinberg::Vst::CtrlNumber midiControllerNumber, Steinberg::Vst::ParamID& id) override;
    // EditController hooks: the editor has gone.
    void editorRemoved(Steinberg::Vst::EditorView* editorView) override;
    void editorDestroyed(Steinberg::Vst::EditorView* editorView) override;

    OBJ_METHODS(MainVSTController, Steinberg::Vst::EditControllerEx1)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IMidiMapping)
    END_DEFINE_INTERFACES(Steinberg::Vst::EditControllerEx1)
    REFCOUNT_METHODS(Steinberg::Vst::EditControllerEx1)

  private:
    void addParametersAndUnits();
    // Forgets the editor when `removed` is the one the relay names.
    void forgetEditor(Steinberg::Vst::EditorView* removed);
    // notify's work: hands a processor message on to the editor.
    Steinberg::tresult relayToEditor(Steinberg::Vst::IMessage* message);
    // Tells an open editor that the processor's engine record is going away.
    void detachEditorEngine();

    // The editor made by the last createView, not owned; null while none is open.
    EditorRelay* editor = nullptr;
    // The same editor as the view the host holds: a host may keep two views of one
    // instance, and only the removal of this one forgets the relay.
    Steinberg::IPlugView* editorView = nullptr;
};

} // namespace lumipane
