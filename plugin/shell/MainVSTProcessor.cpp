#include "MainVSTProcessor.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "BlockStep.h"
#include "EngineState.h"
#include "HostInput.h"
#include "MessageIds.h"
#include "PluginIds.h"
#include "StateBuffer.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstattributes.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane {

MainVSTProcessor::MainVSTProcessor() : editorPeer(*this) {
    setControllerClass(kControllerUID);
}

MainVSTProcessor::~MainVSTProcessor() {
    delete engine;
}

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
        if (!engine)
            engine = new GuardedEngine;
        if (!pending)
            pending = std::make_unique<PendingBlocks>();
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
    if (engine) {
        UiEngineLock lock(*engine);
        engine->frameResetPending.store(false);
        engine->framesWritten = 0;
        engine->framesRead = 0;
        // Input deferred before now may be for another sample rate or session.
        discardDeferredInput(*engine);
    }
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
    if (engine && pending) {
        dropStaleInput();
        std::unique_lock lock(engine->mutex, std::try_to_lock);
        if (lock.owns_lock()) {
            // A restore may have finished between the check above and the lock.
            dropStaleInput();
            if (pending->blockCount() > 0)
                runPendingBlocks();
            runHostBlock(data);
        } else if (pending->record(data, bypass)) {
            engine->frameResetPending.store(true, std::memory_order_release);
        }
    }
    writeSilence(data);
    return kResultOk;
}

void MainVSTProcessor::dropStaleInput() {
    const uint32_t generation = engine->inputGeneration.load(std::memory_order_acquire);
    if (generation != pendingGeneration) {
        pending->clear();
        pendingGeneration = generation;
    }
}

void MainVSTProcessor::runPendingBlocks() {
    // Bypass was settled while recording; the engine sees no bypass points.
    bool engineBypass = false;
    for (int i = 0; i < pending->blockCount(); ++i)
        runBlock(*engine, pending->block(i), engineBypass);
    pending->clear();
}

void MainVSTProcessor::runHostBlock(ProcessData& data) {
    const int32_t samples = data.numSamples > 0 ? data.numSamples : 0;
    bool engineBypass = false;
    beginBlock(*engine);
    const bool bypassChanged =
        readParameterChanges(data.inputParameterChanges, bypass, [&](const ParameterChange& c) {
            applyParameterChanges(*engine, &c, 1, engineBypass);
        });
    if (bypassChanged)
        engine->frameResetPending.store(true, std::memory_order_release);
    if (IEventList* list = data.inputEvents) {
        const int32 count = list->getEventCount();
        for (int32 i = 0; i < count; ++i) {
            Event e{};
            EngineEvent event{};
            if (list->getEvent(i, e) == kResultOk && engineEventFrom(e, event))
                handleBlockEvent(*engine, event, samples, engineBypass);
        }
    }
    endBlock(*engine, samples);
}

tresult PLUGIN_API MainVSTProcessor::setState(IBStream* stream) {
    if (!stream || !engine)
        return kResultFalse;
    // The host's stream is read before the engine is locked.
    StateBuffer buffer;
    buffer.fillFrom(*stream);
    StateResult result;
    {
        UiEngineLock lock(*engine);
        result = loadState(*engine, buffer);
        // Input deferred before the restore would overwrite what it restored.
        if (result == StateResult::Ok)
            discardDeferredInput(*engine);
    }
    editorPeer.sendEngineAddress(msg::kProcessorSetState);
    return result == StateResult::Ok ? kResultOk : kResultFalse;
}

tresult PLUGIN_API MainVSTProcessor::getState(IBStream* stream) {
    if (!stream || !engine)
        return kResultFalse;
    StateBuffer buffer;
    {
        UiEngineLock lock(*engine);
        saveState(*engine, buffer);
    }
    // A stream that refuses the record is reported: the host would otherwise
    // store a project that can't restore this instance.
    const bool written = buffer.drainTo(*stream);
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
