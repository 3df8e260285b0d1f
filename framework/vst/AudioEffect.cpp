/*
 * Gives the processor base its working behaviour: the constructor fills a default processing
 * set-up, the add functions fill the Component's bus lists, and the IAudioProcessor calls read and
 * change those lists or the set-up. Only 32-bit samples are accepted. process and setProcessing
 * answer kNotImplemented until a derived class replaces them.
 */
#include "AudioEffect.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::vst {

// Realtime mode, 32-bit samples, blocks of at most 1024 and 44100 Hz stay in force until
// setupProcessing accepts a host's set-up.
AudioEffect::AudioEffect() {
    processSetup.processMode = kRealtime;
    processSetup.symbolicSampleSize = kSample32;
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.sampleRate = 44100.0;
}

AudioBus* AudioEffect::addAudioInput(const TChar* name, SpeakerArrangement arrangement,
                                     BusType busType, int32 flags) {
    // The new bus starts with one reference, and IPtr with false takes that reference over instead
    // of adding one. The list therefore owns the bus, and the returned pointer stays valid only
    // while the list holds it.
    auto* bus = new AudioBus(name, busType, flags, arrangement);
    audioInputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

AudioBus* AudioEffect::addAudioOutput(const TChar* name, SpeakerArrangement arrangement,
                                      BusType busType, int32 flags) {
    auto* bus = new AudioBus(name, busType, flags, arrangement);
    audioOutputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

EventBus* AudioEffect::addEventInput(const TChar* name, int32 channels, BusType busType,
                                     int32 flags) {
    // As with audio buses, the list takes over the new bus's only reference.
    auto* bus = new EventBus(name, busType, flags, channels);
    eventInputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

EventBus* AudioEffect::addEventOutput(const TChar* name, int32 channels, BusType busType,
                                      int32 flags) {
    auto* bus = new EventBus(name, busType, flags, channels);
    eventOutputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

tresult PLUGIN_API AudioEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                   SpeakerArrangement* outputs, int32 numOuts) {
    // A request naming more buses than exist, or with missing arrays, cannot be met.
    if (numIns < 0 || numOuts < 0 || numIns > int32(audioInputs.size()) ||
        numOuts > int32(audioOutputs.size()))
        return kResultFalse;
    // Null arrays are refused only when a count asks for entries, so a count of 0 with a null
    // array passes.
    if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
        return kInvalidArgument;
    // Fewer arrangements than buses is allowed: with two input buses and numIns 1, only bus 0
    // changes and bus 1 keeps its arrangement. The cast holds because the audio lists are filled
    // only by addAudioInput and addAudioOutput.
    for (int32 i = 0; i < numIns; ++i)
        static_cast<AudioBus*>(audioInputs[size_t(i)].get())->setArrangement(inputs[i]);
    for (int32 i = 0; i < numOuts; ++i)
        static_cast<AudioBus*>(audioOutputs[size_t(i)].get())->setArrangement(outputs[i]);
    return kResultTrue;
}

tresult PLUGIN_API AudioEffect::getBusArrangement(BusDirection dir, int32 index,
                                                  SpeakerArrangement& arrangement) {
    BusList* list = getBusList(kAudio, dir);
    if (!list || index < 0 || index >= int32(list->size()))
        return kInvalidArgument;
    // The index is checked against the list chosen by direction, so index 1 on a direction with
    // one bus gives kInvalidArgument.
    arrangement = static_cast<AudioBus*>(list->at(size_t(index)).get())->getArrangement();
    return kResultTrue;
}

tresult PLUGIN_API AudioEffect::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API AudioEffect::getLatencySamples() {
    return 0;
}

tresult PLUGIN_API AudioEffect::setupProcessing(ProcessSetup& setup) {
    // A refused set-up, such as one asking for 64-bit samples, leaves the previous processSetup in
    // place.
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    processSetup = setup;
    return kResultOk;
}

tresult PLUGIN_API AudioEffect::setProcessing(TBool) {
    return kNotImplemented;
}

// A derived processor must replace this, because the base does no audio.
tresult PLUGIN_API AudioEffect::process(ProcessData&) {
    return kNotImplemented;
}

uint32 PLUGIN_API AudioEffect::getTailSamples() {
    // kNoTail tells the host that the effect has no tail after its input stops.
    return kNoTail;
}

uint32 PLUGIN_API AudioEffect::getProcessContextRequirements() {
    // 0 asks the host for no fields of the process context.
    return 0;
}

} // namespace lumipane::vst
