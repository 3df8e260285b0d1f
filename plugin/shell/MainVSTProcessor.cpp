#include "MainVSTProcessor.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "BlockStep.h"
#include "EngineState.h"
#include "HostInput.h"
#include "HostStateStream.h"
#include "MessageIds.h"
#include "PluginIds.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstattributes.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane {

MainVSTProcessor::MainVSTProcessor() : editorPeer(*this) {
    setControllerClass(kControllerUID);
}

MainVSTProcessor::~MainVSTProcessor() = default;

FUnknown* MainVSTProcessor::createInstance(void*) {
    return static_cast<IAudioProcessor*>(new MainVSTProcessor);
}

tresult PLUGIN_API MainVSTProcessor::initialize(FUnknown* context) {
    const tresult result = AudioEffect::initialize(context);
    if (result != kResultOk)
        return result;
    // A record left from an earlier initialize is reset in place rather than
    // replaced: an open editor may still hold its address.
    const bool reinitialized = engine != nullptr;
    try {
        addAudioOutput(STR16("out 0"), SpeakerArr::kStereo);
        addEventInput(STR16("EventInput"), 16);
        if (!core) {
            core = std::make_unique<EditionCore>();
            engine = &core->engine();
        }
        editorPeer.prepare(engine);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    {
        UiEngineLock lock(*engine);
        // Input left from before a terminate belongs to the old session.
        discardDeferredInput(*engine);
        if (reinitialized) {
            resetEngine(*engine);
            engine->frameResetPending.store(false);
            // Editors still open keep receiving frames.
            engine->editorOpen = editorPeer.openEditorCount() > 0;
        }
        setSampleRate(*engine, float(processSetup.sampleRate));
    }
    // The editor reads the record as it attaches, so the lock is released first.
    editorPeer.reofferEngineToOpenEditors();
    return kResultOk;
}

tresult PLUGIN_API MainVSTProcessor::connect(IConnectionPoint* other) {
    const tresult result = AudioEffect::connect(other);
    if (result == kResultOk)
        editorPeer.reofferEngineToOpenEditors();
    return result;
}

tresult PLUGIN_API MainVSTProcessor::setupProcessing(ProcessSetup& setup) {
    // A rate that is not finite and positive (also after narrowing) would make
    // every per-sample factor meaningless.
    const float rate = float(setup.sampleRate);
    if (!std::isfinite(setup.sampleRate) || !std::isfinite(rate) || !(rate > 0.0f))
        return kResultFalse;
    if (engine) {
        UiEngineLock lock(*engine);
        setSampleRate(*engine, rate);
    }
    return AudioEffect::setupProcessing(setup);
}

tresult PLUGIN_API MainVSTProcessor::setProcessing(TBool) {
    return kNotImplemented;
}

tresult PLUGIN_API MainVSTProcessor::setActive(TBool state) {
    if (core)
        core->restart();
    return AudioEffect::setActive(state);
}

tresult PLUGIN_API MainVSTProcessor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                        SpeakerArrangement* outputs,
                                                        int32 numOuts) {
    if (numOuts != 1 || !outputs || outputs[0] != SpeakerArr::kStereo)
        return kResultFalse;
    return AudioEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
}

namespace {

void writeSilence(ProcessData& data) {
    if (data.numOutputs < 1 || !data.outputs || data.numSamples <= 0)
        return;
    AudioBusBuffers& bus = data.outputs[0];
    // 64-bit samples are refused at set-up, but a host may send them anyway.
    const bool doubles = data.symbolicSampleSize == kSample64;
    void** buffers = doubles ? reinterpret_cast<void**>(bus.channelBuffers64)
                             : reinterpret_cast<void**>(bus.channelBuffers32);
    if (!buffers)
        return;
    const size_t bytes = (doubles ? sizeof(Sample64) : sizeof(Sample32)) * size_t(data.numSamples);
    for (int32 channel = 0; channel < bus.numChannels; ++channel)
        if (void* samples = buffers[channel])
            std::memset(samples, 0, bytes);
}

} // namespace

tresult PLUGIN_API MainVSTProcessor::process(ProcessData& data) {
    if (core) {
        HostBlockSource source(data, bypass);
        core->process(data.numSamples, source);
        if (source.bypassChanged)
            core->requestFrameReset();
    }
    writeSilence(data);
    return kResultOk;
}

tresult PLUGIN_API MainVSTProcessor::setState(IBStream* stream) {
    if (!stream || !core)
        return kResultFalse;
    // The host's stream is read before the engine is locked.
    SavedState state;
    HostStateStream host(*stream);
    state.readFrom(host);
    const bool restored = core->restore(state);
    editorPeer.sendEngineAddress(msg::kProcessorSetState);
    return restored ? kResultOk : kResultFalse;
}

tresult PLUGIN_API MainVSTProcessor::getState(IBStream* stream) {
    if (!stream || !core)
        return kResultFalse;
    SavedState state;
    const bool made = core->save(state);
    // A stream that refuses the state is reported: the host would otherwise
    // store a project that can't restore this instance.
    HostStateStream host(*stream);
    const bool written = made && host.writeAll(state.data(), state.size());
    editorPeer.sendEngineAddress(msg::kProcessorGetState);
    return written ? kResultOk : kResultFalse;
}

tresult PLUGIN_API MainVSTProcessor::notify(IMessage* message) {
    if (!message)
        return kInvalidArgument;
    tresult result = kResultOk;
    if (editorPeer.handle(message, result))
        return result;
    return AudioEffect::notify(message);
}

} // namespace lumipane
