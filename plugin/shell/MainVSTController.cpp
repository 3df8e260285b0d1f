#include "MainVSTController.h"

#include <cstring>
#include <new>
#include <string>

#include "InstrumentNames.h"
#include "MessageIds.h"
#include "PluginIds.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane {

namespace {

// A parameter title from ASCII text.
void addHiddenParameter(ParameterContainer& parameters, const std::string& title, int32 steps,
                        int32 flags, ParamID id, UnitID unit) {
    String128 wide{};
    UString(wide, 128).fromAscii(title.c_str());
    parameters.addParameter(wide, STR16("..."), steps, 0.0, flags, int32(id), unit);
}

// The program's name as a host's program list shows it: the instrument line
// without its number and padding ("001 Piano 1     " gives "Piano 1").
std::string programTitle(int32 program) {
    std::string line = instrumentName(program);
    line.erase(0, line.find(' ') + 1);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// The list each channel's program unit names, so that hosts which send program
// changes through program lists reach the program-change parameter.
ProgramList* makeProgramList(UnitID unit) {
    auto* list = new ProgramList(STR16("program"), unit, unit);
    for (int32 program = 0; program < kProgramCount; ++program) {
        String128 title{};
        UString(title, 128).fromAscii(programTitle(program).c_str());
        list->addProgram(title);
    }
    return list;
}

MainVSTController::EditorFactory editorFactory = nullptr;

} // namespace

void MainVSTController::setEditorFactory(EditorFactory factory) {
    editorFactory = factory;
}

FUnknown* MainVSTController::createInstance(void*) {
    return static_cast<IEditController*>(new MainVSTController);
}

tresult PLUGIN_API MainVSTController::initialize(FUnknown* context) {
    // A second initialize adds nothing.
    if (EditControllerEx1::initialize(context) != kResultOk)
        return kResultOk;

    try {
        addParametersAndUnits();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult PLUGIN_API MainVSTController::terminate() {
    // Terminate parts the controller from its processor too.
    announceOpenViews(msg::kEditorClose);
    detachEditorEngines();
    return EditControllerEx1::terminate();
}

tresult PLUGIN_API MainVSTController::connect(IConnectionPoint* other) {
    const tresult result = EditControllerEx1::connect(other);
    // A processor made or connected while views stay open learns of them here and
    // offers them its engine; without this they would stay blank.
    if (result == kResultOk)
        announceOpenViews(msg::kEditorOpen);
    return result;
}

tresult PLUGIN_API MainVSTController::disconnect(IConnectionPoint* other) {
    // The processor, and with it the engine record, may go right after this. It
    // counts the open views no longer; connect tells it of them again.
    announceOpenViews(msg::kEditorClose);
    detachEditorEngines();
    return EditControllerEx1::disconnect(other);
}

void MainVSTController::announceOpenViews(const char* messageId) {
    if (!peerConnection)
        return;
    std::lock_guard<std::recursive_mutex> lock(viewsMutex);
    for (size_t i = 0; i < views.size(); ++i) {
        if (views[i].relay->isOpen())
            sendMessageID(messageId);
    }
}

void MainVSTController::detachEditorEngines() {
    std::lock_guard<std::recursive_mutex> lock(viewsMutex);
    for (size_t i = 0; i < views.size(); ++i) {
        // Nothing an editor throws may reach the host, nor keep the others attached.
        try {
            views[i].relay->detachEngine();
        } catch (...) {
        }
    }
}

void MainVSTController::markProjectChanged() {
    if (componentHandler2)
        componentHandler2->setDirty(true);
}

void MainVSTController::addParametersAndUnits() {
    parameters.addParameter(STR16("bypass"), STR16("..."), 1, 0.0, ParameterInfo::kIsBypass,
                            int32(kBypassParameterId), kRootUnitId);

    addUnit(
        new Unit(STR16("MIDI Contloller"), kMidiControllerUnitId, kRootUnitId, kNoProgramListId));
    constexpr int32 ccFlags = ParameterInfo::kIsReadOnly | ParameterInfo::kIsHidden;
    for (int32 channel = 0; channel < 16; ++channel) {
        for (uint32_t controller : {kVolumeController, kExpressionController})
            addHiddenParameter(parameters, "CC : " + std::to_string(controller), 128, ccFlags,
                               channelParameterId(channel, controller), kMidiControllerUnitId);
    }

    // Program changes are not read-only: hosts refuse to send program changes
    // to a parameter that is both.
    constexpr int32 programFlags = ParameterInfo::kIsProgramChange | ParameterInfo::kIsHidden;
    for (int32 channel = 0; channel < 16; ++channel) {
        const UnitID unit = kProgramUnitBase + channel;
        addUnit(new Unit(STR16("program"), unit, kRootUnitId, unit));
        addProgramList(makeProgramList(unit));
        const ParamID id = channelParameterId(channel, kProgramChangeController);
        addHiddenParameter(parameters, std::to_string(id), 127, programFlags, id, unit);
    }
}

IPlugView* PLUGIN_API MainVSTController::createView(FIDString name) {
    if (!name || std::strcmp(name, ViewType::kEditor) != 0 || !editorFactory)
        return nullptr;
    EditorRelay* relay = nullptr;
    IPlugView* view = nullptr;
    // An editor that can't be made is no view; its exception must not reach the host.
    try {
        view = editorFactory(*this, relay);
        if (view && relay) {
            std::lock_guard<std::recursive_mutex> lock(viewsMutex);
            views.push_back({view, relay});
        }
    } catch (...) {
        if (view)
            view->release();
        return nullptr;
    }
    return view;
}

void MainVSTController::editorDestroyed(EditorView* destroyed) {
    // Called from the view's destructor: the relay is no longer an editor to call.
    const auto* gone = static_cast<IPlugView*>(destroyed);
    std::lock_guard<std::recursive_mutex> lock(viewsMutex);
    for (size_t i = 0; i < views.size(); ++i) {
        if (views[i].view == gone) {
            views.erase(views.begin() + std::ptrdiff_t(i));
            return;
        }
    }
}

tresult PLUGIN_API MainVSTController::getUnitByBus(MediaType type, BusDirection dir, int32 busIndex,
                                                   int32 channel, UnitID& unitId) {
    // Only the 16 channels of the event input have a unit.
    if (type != MediaTypes::kEvent || dir != BusDirections::kInput || busIndex != 0 ||
        channel < 0 || channel > 15)
        return kResultFalse;
    unitId = kProgramUnitBase + channel;
    return kResultTrue;
}

tresult PLUGIN_API MainVSTController::getMidiControllerAssignment(int32, int16 channel,
                                                                  CtrlNumber midiControllerNumber,
                                                                  ParamID& id) {
    if (midiControllerNumber != ControllerNumbers::kCtrlVolume &&
        midiControllerNumber != ControllerNumbers::kCtrlExpression &&
        midiControllerNumber != ControllerNumbers::kCtrlProgramChange)
        return kResultFalse;
    id = channelParameterId(channel & 15, uint32_t(midiControllerNumber));
    return kResultTrue;
}

tresult PLUGIN_API MainVSTController::notify(IMessage* message) {
    if (!message)
        return kInvalidArgument;
    // The editor draws while it is told; whatever it throws stays on this side.
    try {
        return relayToEditors(message);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kInternalError;
    }
}

namespace {

// A text attribute: its bytes up to the first NUL (all of them without one).
bool textAttribute(IAttributeList* attributes, const char* key, std::string& text) {
    const void* data = nullptr;
    uint32 size = 0;
    if (attributes->getBinary(key, data, size) != kResultOk || (!data && size > 0))
        return false;
    const char* bytes = static_cast<const char*>(data);
    text.assign(bytes, size > 0 ? strnlen(bytes, size) : 0);
    return true;
}

} // namespace

tresult MainVSTController::relayToEditors(IMessage* message) {
    const char* id = message->getMessageID();
    if (!id)
        return EditControllerEx1::notify(message);
    IAttributeList* attributes = message->getAttributes();
    // Views are open or closed by the host, never by a relay call; the list is
    // walked by index all the same. A restore's announcement comes on the host's
    // worker thread while its UI thread may be making or destroying a view.
    const auto forEachOpenView = [&](auto&& call) {
        std::lock_guard<std::recursive_mutex> lock(viewsMutex);
        for (size_t i = 0; i < views.size(); ++i) {
            if (views[i].relay->isOpen())
                call(*views[i].relay);
        }
    };

    if (std::strcmp(id, msg::kProcessorTimer) == 0) {
        // One engine frame ring, one read position: the frames are read once and
        // every open view draws all of them.
        frames.clear();
        bool read = false;
        forEachOpenView([&](EditorRelay& view) {
            if (!read)
                read = view.readPendingFrames(frames);
        });
        if (read)
            forEachOpenView([&](EditorRelay& view) { view.drawFrames(frames); });
        return kResultOk;
    }
    if (std::strcmp(id, msg::kValueUpdate) == 0) {
        int64 tag = 0;
        double value = 0.0;
        if (attributes && attributes->getInt(msg::kTag, tag) == kResultOk &&
            attributes->getFloat(msg::kValue, value) == kResultOk)
            forEachOpenView([&](EditorRelay& view) { view.onValueUpdate(int32_t(tag)); });
        return kResultOk;
    }
    if (std::strcmp(id, msg::kProcessorOpen) == 0) {
        // Only an attribute of exactly one address is taken as the engine's.
        const void* data = nullptr;
        uint32 size = 0;
        if (attributes && attributes->getBinary(msg::kEngineAddress, data, size) == kResultOk &&
            data && size == sizeof(DisplayEngine*)) {
            DisplayEngine* engine = nullptr;
            std::memcpy(&engine, data, sizeof(engine));
            forEachOpenView([&](EditorRelay& view) { view.attachEngine(engine); });
        }
        return kResultOk;
    }
    if (std::strcmp(id, msg::kFileError) == 0) {
        int64 tag = 0;
        std::string path, reason;
        // Each view tells only of an export it asked for.
        if (attributes && attributes->getInt(msg::kTag, tag) == kResultOk &&
            textAttribute(attributes, msg::kPath, path) &&
            textAttribute(attributes, msg::kReason, reason))
            forEachOpenView(
                [&](EditorRelay& view) { view.onFileError(int32_t(tag), path, reason); });
        return kResultOk;
    }
    if (std::strcmp(id, msg::kUiUpdate) == 0 || std::strcmp(id, msg::kProcessorSetState) == 0) {
        forEachOpenView([](EditorRelay& view) { view.refreshDisplay(); });
        return kResultOk;
    }
    return EditControllerEx1::notify(message);
}

} // namespace lumipane
