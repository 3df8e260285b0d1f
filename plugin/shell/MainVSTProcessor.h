#pragma once
// The audio processor component: an instrument that makes no sound. It feeds
// the block's MIDI-mapped parameters, note-ons and SysEx display messages to
// the engine, writes silence, and answers the editor's messages (relayed by
// the controller) by changing or reading the engine.

#include <memory>

#include "AudioEffect.h"
#include "EditionCore.h"
#include "EditorPeer.h"
#include "pluginterfaces/vst/ivstmessage.h"

namespace lumipane {

class MainVSTProcessor : public vst::AudioEffect {
  public:
    MainVSTProcessor();
    ~MainVSTProcessor() override;

    static Steinberg::FUnknown* createInstance(void* context);

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    // IComponent
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* stream) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* stream) override;
    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

  private:
    bool bypass = false;
    // The engine and the block cycle both editions share; kept across a
    // terminate and a new initialize, since an open editor may hold the
    // engine's address.
    std::unique_ptr<EditionCore> core;
    GuardedEngine* engine = nullptr;
    // Answers the editors' messages against `engine`.
    EditorPeer editorPeer;
};

} // namespace lumipane
