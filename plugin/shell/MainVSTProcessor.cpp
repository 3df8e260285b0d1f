#include "MainVSTProcessor.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "BlockStep.h"
#include "Clipboard.h"
#include "Commands.h"
#include "EngineState.h"
#include "FrameCapture.h"
#include "HostInput.h"
#include "MessageFiles.h"
#include "MessageIds.h"
#include "PluginIds.h"
#include "StateBuffer.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstattributes.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane {

const MainVSTProcessor::MessageRoute MainVSTProcessor::routes[] = {
    {msg::kEditorOpen, &MainVSTProcessor::onEditorOpen},
    {msg::kEditorClose, &MainVSTProcessor::onEditorClose},
    {msg::kEditorTimer, &MainVSTProcessor::onEditorTimer},
    {msg::kValueChange, &MainVSTProcessor::onValueChange},
    {msg::kFileSelect, &MainVSTProcessor::onFileSelect},
};

MainVSTProcessor::MainVSTProcessor() {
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
        if (!clipboard)
            clipboard = makeSystemClipboard();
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
            engine->editorOpen = openEditors > 0;
        }
        setSampleRate(*engine, float(processSetup.sampleRate));
    }
    // The editor reads the record as it attaches, so the lock is released first.
    reofferEngineToOpenEditors();
    return kResultOk;
}

tresult PLUGIN_API MainVSTProcessor::connect(IConnectionPoint* other) {
    const tresult result = AudioEffect::connect(other);
    if (result == kResultOk)
        reofferEngineToOpenEditors();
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
    sendEngineAddress(msg::kProcessorSetState);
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
    sendEngineAddress(msg::kProcessorGetState);
    return written ? kResultOk : kResultFalse;
}

bool MainVSTProcessor::sendEngineAddress(const char* messageId) {
    IMessage* message = allocateMessage();
    if (!message)
        return false;
    message->setMessageID(messageId);
    const DisplayEngine* address = engine;
    message->getAttributes()->setBinary(msg::kEngineAddress, &address, sizeof(address));
    sendMessage(message);
    message->release();
    return true;
}

tresult PLUGIN_API MainVSTProcessor::notify(IMessage* message) {
    if (!message)
        return kInvalidArgument;
    const char* id = message->getMessageID();
    if (id && engine) {
        for (const MessageRoute& route : routes) {
            if (std::strcmp(id, route.id) != 0)
                continue;
            // Paths, file contents and clipboard texts need memory; running
            // out of it must not throw into the host.
            try {
                return (this->*route.handler)(message);
            } catch (const std::bad_alloc&) {
                return kOutOfMemory;
            } catch (...) {
                return kInternalError;
            }
        }
    }
    return AudioEffect::notify(message);
}

tresult MainVSTProcessor::onEditorOpen(IMessage*) {
    // Every open is counted, so that its close never stops another editor's frames.
    ++openEditors;
    offerEngineToEditor();
    return kResultOk;
}

void MainVSTProcessor::offerEngineToEditor() {
    // Without a message the editor can't attach, so no frames are captured.
    if (!sendEngineAddress(msg::kProcessorOpen))
        return;
    UiEngineLock lock(*engine);
    engine->frameResetPending.store(false);
    engine->editorOpen = true;
    engine->framesWritten = 0;
    engine->framesRead = 0;
}

void MainVSTProcessor::reofferEngineToOpenEditors() {
    // Before the host connects (a first initialize, or one after terminate
    // parted the two) there is no one to tell; connect tells them then.
    if (openEditors > 0 && engine && getPeer())
        offerEngineToEditor();
}

tresult MainVSTProcessor::onEditorClose(IMessage*) {
    if (openEditors > 0)
        --openEditors;
    // Another editor is still open and drawing.
    if (openEditors > 0)
        return kResultOk;
    UiEngineLock lock(*engine);
    engine->frameResetPending.store(false);
    engine->editorOpen = false;
    engine->framesWritten = 0;
    engine->framesRead = 0;
    return kResultOk;
}

tresult MainVSTProcessor::onEditorTimer(IMessage*) {
    {
        UiEngineLock lock(*engine);
        applyPendingFrameReset(*engine);
        captureDisplayFrame(*engine);
    }
    IMessage* answer = allocateMessage();
    if (answer) {
        answer->setMessageID(msg::kProcessorTimer);
        sendMessage(answer);
        answer->release();
    }
    return kResultOk;
}

tresult MainVSTProcessor::onValueChange(IMessage* message) {
    IAttributeList* attributes = message->getAttributes();
    int64 tag = 0;
    double value = 0.0;
    if (!attributes || attributes->getInt(msg::kTag, tag) != kResultOk ||
        attributes->getFloat(msg::kValue, value) != kResultOk)
        return kResultOk;
    executeCommand(int32_t(uint32_t(uint64_t(tag))), float(value));
    return kResultOk;
}

void MainVSTProcessor::executeCommand(int32_t tag, float value) {
    if (!engine)
        return;
    if (isClipboardCommand(tag)) {
        // Clipboard I/O runs outside the lock; only taking or building the
        // message text holds it. These commands are always answered.
        const int32_t command = tag & 0xFFFF;
        std::string text;
        if (command == kTagCopyTextMessage || command == kTagCopyPageMessage) {
            {
                UiEngineLock lock(*engine);
                text = command == kTagCopyTextMessage ? textMessageClipboardText(*engine)
                                                      : pageMessageClipboardText(*engine);
            }
            if (clipboard)
                clipboard->placeText(text);
        } else if (clipboard && clipboard->readText(text)) {
            UiEngineLock lock(*engine);
            if (command == kTagPasteTextMessage)
                applyPastedTextMessage(*engine, text);
            else
                applyPastedPageMessage(*engine, text);
        }
        sendValueUpdate(tag, value);
        return;
    }
    bool answered = false;
    {
        UiEngineLock lock(*engine);
        answered = applyCommand(*engine, *clipboard, tag, value);
    }
    if (answered)
        sendValueUpdate(tag, value);
}

void MainVSTProcessor::sendValueUpdate(int32_t tag, float value) {
    IMessage* message = allocateMessage();
    if (!message)
        return;
    message->setMessageID(msg::kValueUpdate);
    message->getAttributes()->setInt(msg::kTag, int64(tag));
    message->getAttributes()->setFloat(msg::kValue, double(value));
    sendMessage(message);
    message->release();
}

namespace {

// The path bytes up to the first NUL within the attribute; all of them when
// there is none.
std::string pathFromAttribute(const void* data, uint32 size) {
    const char* bytes = static_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    return std::string(bytes, nul ? size_t(static_cast<const char*>(nul) - bytes) : size_t(size));
}

} // namespace

tresult MainVSTProcessor::onFileSelect(IMessage* message) {
    IAttributeList* attributes = message->getAttributes();
    int64 tag = 0;
    const void* data = nullptr;
    uint32 size = 0;
    if (!attributes || attributes->getInt(msg::kTag, tag) != kResultOk ||
        attributes->getBinary(msg::kPath, data, size) != kResultOk || (!data && size > 0))
        return kResultOk;
    const std::string path = size > 0 ? pathFromAttribute(data, size) : std::string();
    const int32_t group = int32_t(tag) & 0xFF00;

    if (group == kFileTagImportPage || group == kFileTagImportText) {
        // The file is read before the engine is locked; sysexFormat changes
        // only on this thread, so reading it unlocked is safe.
        const MessageKind kind =
            group == kFileTagImportPage ? MessageKind::Page : MessageKind::Text;
        ReceivedMessage received;
        if (readMessageFile(path.c_str(), kind, engine->sysexFormat, received)) {
            UiEngineLock lock(*engine);
            if (kind == MessageKind::Page)
                applyPageMessage(*engine, received);
            else
                applyTextMessage(*engine, received);
        }
        IMessage* update = allocateMessage();
        if (update) {
            update->setMessageID(msg::kUiUpdate);
            sendMessage(update);
            update->release();
        }
    } else if (group == kFileTagExportPage || group == kFileTagExportText ||
               group == kFileTagExportPageAndShow) {
        const MessageFileType type = messageFileType(path.c_str());
        // Opened first, as a plain export does: a file that can't be opened
        // leaves the messages unbuilt. Written after the lock is released.
        std::ofstream out;
        if (!openExportFile(path.c_str(), type, out))
            return kResultOk;
        std::string content;
        {
            UiEngineLock lock(*engine);
            content = group == kFileTagExportPageAndShow
                          ? exportPageAndShowContent(*engine, type)
                          : exportContent(*engine,
                                          group == kFileTagExportPage ? MessageKind::Page
                                                                      : MessageKind::Text,
                                          type);
        }
        finishExportFile(out, content);
    }
    return kResultOk;
}

} // namespace lumipane
