#pragma once
// The processor's end of the editor's connection in the LV2 UI: the controller
// sends the editor's messages here, and they are answered against the engine of
// the DSP instance the UI reached through instance access, as the VST 3
// processor answers them against its own.

#include "EditorPeer.h"
#include "public.sdk/source/vst/vstcomponentbase.h"

namespace lumipane::lv2 {

class InstancePeer : public Steinberg::Vst::ComponentBase {
  public:
    // `engine` outlives this peer: the host keeps the DSP instance while its UI lives.
    explicit InstancePeer(GuardedEngine& engine);

    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

  private:
    EditorPeer peer;
};

} // namespace lumipane::lv2
