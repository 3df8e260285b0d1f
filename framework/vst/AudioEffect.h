/*
 * Declares the processor base that joins the SDK Component, which keeps the bus lists, with
 * IAudioProcessor and IProcessContextRequirements under a single reference count. Buses added with
 * the add functions are what the host's arrangement calls later see. With none added, every bus
 * index is refused. The set-up the host negotiates is kept in processSetup for the derived class
 * to read.
 */
#pragma once
// Base of an audio processor component: the component's bus lists plus the
// IAudioProcessor side (bus arrangements, processing set-up, 32-bit samples)
// and IProcessContextRequirements. A derived processor overrides process and
// whatever else it needs; the defaults here are those a host expects from a
// plug-in that asks for nothing.

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/vst/vstbus.h"
#include "public.sdk/source/vst/vstcomponent.h"

namespace lumipane::vst {

// Interfaces are found through the DEF_INTERFACE table below, and every interface pointer shares
// Component's count.
class AudioEffect : public Steinberg::Vst::Component,
                    public Steinberg::Vst::IAudioProcessor,
                    public Steinberg::Vst::IProcessContextRequirements {
  public:
    AudioEffect();

    // Each add function appends to its list in order, so the first audio input added is bus index
    // 0. The returned pointer is borrowed from the list. Buses default to the main type and to
    // active.
    Steinberg::Vst::AudioBus*
    addAudioInput(const Steinberg::Vst::TChar* name, Steinberg::Vst::SpeakerArrangement arrangement,
                  Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                  Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    Steinberg::Vst::AudioBus*
    addAudioOutput(const Steinberg::Vst::TChar* name,
                   Steinberg::Vst::SpeakerArrangement arrangement,
                   Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                   Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    // channels defaults to 16, the number of MIDI channels.
    Steinberg::Vst::EventBus*
    addEventInput(const Steinberg::Vst::TChar* name, Steinberg::int32 channels = 16,
                  Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                  Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    Steinberg::Vst::EventBus*
    addEventOutput(const Steinberg::Vst::TChar* name, Steinberg::int32 channels = 16,
                   Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                   Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API
    getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                      Steinberg::Vst::SpeakerArrangement& arrangement) override;
    Steinberg::tresult PLUGIN_API
    canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    // Accepts a set-up only with 32-bit samples, and then copies it whole into processSetup.
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // IProcessContextRequirements
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

    // queryInterface answers IAudioProcessor and IProcessContextRequirements itself and passes
    // other IIDs to Component. addRef and release go to Component, so all three bases share one
    // count.
    OBJ_METHODS(AudioEffect, Steinberg::Vst::Component)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IAudioProcessor)
    DEF_INTERFACE(Steinberg::Vst::IProcessContextRequirements)
    END_DEFINE_INTERFACES(Steinberg::Vst::Component)
    REFCOUNT_METHODS(Steinberg::Vst::Component)

  protected:
    // Hosts that never call setupProcessing get this set-up.
    Steinberg::Vst::ProcessSetup processSetup;
};

} // namespace lumipane::vst
