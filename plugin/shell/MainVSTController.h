#pragma once
// The edit controller: publishes the parameters through which the host
// delivers channel volume, expression and program change (with their MIDI
// mapping and units) plus bypass, creates the editor views, and relays what the
// processor sends to every open view.

#include <mutex>
#include <vector>

#include "DisplayEngine.h"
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
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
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
    // EditController hook: a view is gone for good.
    void editorDestroyed(Steinberg::Vst::EditorView* editorView) override;

    // The user changed what the state saves: asks the host to mark its project changed.
    void markProjectChanged();

    OBJ_METHODS(MainVSTController, Steinberg::Vst::EditControllerEx1)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IMidiMapping)
    END_DEFINE_INTERFACES(Steinberg::Vst::EditControllerEx1)
    REFCOUNT_METHODS(Steinberg::Vst::EditControllerEx1)

  private:
    struct ViewRelay {
        Steinberg::IPlugView* view;
        EditorRelay* relay;
    };

    void addParametersAndUnits();
    // notify's work: hands a processor message on to every open view.
    Steinberg::tresult relayToEditors(Steinberg::Vst::IMessage* message);
    // Tells the processor about every open view ("GUIEditor:openGUI" or
    // "GUIEditor:closeGUI" once per view), so that its count of open editors
    // stays right across connections and processors.
    void announceOpenViews(const char* messageId);
    // Tells every view that the processor's engine record is going away.
    void detachEditorEngines();

    // Every view made by createView and not yet destroyed (hosts may hold more than
    // one, and may remove a view and attach it again); the views are not owned.
    std::vector<ViewRelay> views;
    // Guards `views`: the UI thread makes and destroys views while a host's worker
    // thread restores a state, whose announcement walks the list. Recursive, because a
    // relayed message can make the processor answer at once, back into the walk.
    std::recursive_mutex viewsMutex;
    // The frames read from the engine at a timer tick, drawn by every open view.
    std::vector<DisplayFrame> frames;
};

} // namespace lumipane
