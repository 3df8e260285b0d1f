#pragma once
// The audio processor component: an instrument that makes no sound. It feeds
// the block's MIDI-mapped parameters, note-ons and SysEx display messages to
// the engine, writes silence, and answers the editor's messages (relayed by
// the controller) by changing or reading the engine.

#include <memory>

#include "AudioEffect.h"
#include "EditorPeer.h"
#include "EngineGuard.h"
#include "PendingBlocks.h"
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
    // Processing thread: forgets the pending input when the UI thread has
    // restored or reactivated the engine since it was stored.
    void dropStaleInput();
    // Processing thread, holding the engine: runs every pending block in order.
    void runPendingBlocks();
    // Processing thread, holding the engine: runs the block from the host's lists.
    void runHostBlock(Steinberg::Vst::ProcessData& data);

    bool bypass = false;
    // The engine's input generation that the pending blocks belong to.
    uint32_t pendingGeneration = 0;
    GuardedEngine* engine = nullptr;
    std::unique_ptr<PendingBlocks> pending;
    // Answers the editors' messages against `engine`.
    EditorPeer editorPeer;
};

} // namespace lumipane
