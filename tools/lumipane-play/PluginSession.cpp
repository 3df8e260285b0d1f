/*
 * Hosts the LUMIPANE plug-in for the player. open loads the bundle, connects processor and
 * controller, records the MIDI mapping and activates processing, failing with a message at the
 * first refused step. For each block the caller queues note-ons, SysEx and mapped controllers,
 * then calls process, which passes them on and empties the queues. The display is read through the
 * engine address the processor announces in its open message; captureFrame copies the newest frame
 * from the engine's ring.
 */
#include "PluginSession.h"

#include "EventList.h"
#include "MessageIds.h"
#include "ModuleLoader.h"
#include "ParameterChanges.h"
#include "PluginInstance.h"
#include "ProcessBuffers.h"
#include "Song.h"
#include "Utf8Path.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::play {
namespace {

// Width of the mapping table: each controller number from 0 through kProgramChangeController is
// queried.
constexpr int kMappedControllers = kProgramChangeController + 1;
constexpr ParamID kNoParameter = 0xFFFFFFFFu;

} // namespace

struct PluginSession::Impl {
    std::unique_ptr<vsthost::LoadedModule> module;
    std::unique_ptr<vsthost::PluginInstance> plugin;
    bool active = false;
    bool displayOpen = false;
    bool realtime = false;
    // The player stands in for the editor, which learns the engine address
    // from "Processor:openGUI".
    void* engineAddress = nullptr;

    IPtr<vsthost::EventList> events;
    IPtr<vsthost::ParameterChanges> changes;
    std::unique_ptr<vsthost::ProcessBuffers> buffers;
    // Filled once in open: the parameter each channel's controller drives, or kNoParameter.
    ParamID mapping[16][kMappedControllers];
    // When set, captureFrame drives the editor's timing in song-time steps; editorMillis is the
    // song time reached so far.
    EditorClock editorClock;
    int64_t editorMillis = 0;

    void sendMessage(const char* id);
};

PluginSession::PluginSession() : impl(std::make_unique<Impl>()) {}

// Tears down in the reverse order of open. A session whose open failed part-way still has active
// false, so it is not deactivated.
PluginSession::~PluginSession() {
    Impl& s = *impl;
    if (s.displayOpen)
        s.sendMessage(msg::kEditorClose);
    if (s.active) {
        s.plugin->processor()->setProcessing(false);
        s.plugin->component()->setActive(false);
    }
    s.events = nullptr;
    s.changes = nullptr;
    s.plugin.reset();
    s.module.reset(); // last: the module's code must outlive its objects
}

std::unique_ptr<PluginSession> PluginSession::open(const std::string& bundlePath, bool realtime,
                                                   std::string& error) {
    std::unique_ptr<PluginSession> session(new PluginSession);
    Impl& s = *session->impl;
    s.realtime = realtime;
    s.module = vsthost::LoadedModule::load(bundlePath, error);
    if (!s.module)
        return nullptr;
    s.plugin = vsthost::PluginInstance::create(*s.module, error);
    if (!s.plugin)
        return nullptr;
    if (!s.plugin->componentConnection() || !s.plugin->controllerConnection()) {
        error = "processor and controller cannot be connected";
        return nullptr;
    }
    // The observer keeps a pointer to Impl, which keeps one address for the session's life because
    // the session holds it by unique_ptr.
    Impl* state = &s;
    // Only the processor's open message is read. Its engine address must arrive as a binary
    // attribute of exactly pointer size; it is then copied into engineAddress.
    s.plugin->observeComponentMessages([state](IMessage* message) {
        if (!message || !message->getMessageID() ||
            std::strcmp(message->getMessageID(), msg::kProcessorOpen) != 0)
            return;
        const void* data = nullptr;
        uint32 size = 0;
        IAttributeList* attributes = message->getAttributes();
        if (attributes && attributes->getBinary(msg::kEngineAddress, data, size) == kResultOk &&
            data && size == sizeof(void*))
            std::memcpy(&state->engineAddress, data, sizeof(void*));
    });

    // The MIDI mapping, asked once per channel and controller as hosts do.
    IMidiMapping* midiMapping = nullptr;
    s.plugin->controller()->queryInterface(IMidiMapping::iid,
                                           reinterpret_cast<void**>(&midiMapping));
    for (int channel = 0; channel < 16; ++channel) {
        for (int controller = 0; controller < kMappedControllers; ++controller) {
            ParamID id = kNoParameter;
            if (!midiMapping || midiMapping->getMidiControllerAssignment(
                                    0, int16(channel), CtrlNumber(controller), id) != kResultTrue)
                id = kNoParameter;
            s.mapping[channel][controller] = id;
        }
    }
    if (midiMapping)
        midiMapping->release();

    ProcessSetup setup{};
    setup.processMode = realtime ? kRealtime : kOffline;
    setup.symbolicSampleSize = kSample32;
    setup.maxSamplesPerBlock = kBlockSamples;
    setup.sampleRate = double(kSampleRate);
    if (s.plugin->processor()->setupProcessing(setup) != kResultOk) {
        error = "the processor refused 32-bit processing at 44.1 kHz";
        return nullptr;
    }
    if (s.plugin->component()->setActive(true) != kResultOk) {
        error = "the processor could not be activated";
        return nullptr;
    }
    // Set only after activation succeeds, so the destructor deactivates only a component that was
    // activated.
    s.active = true;
    s.plugin->processor()->setProcessing(true); // many processors answer kNotImplemented

    s.events = owned(new vsthost::EventList());
    s.changes = owned(new vsthost::ParameterChanges());
    s.buffers = std::make_unique<vsthost::ProcessBuffers>(std::vector<int>{}, std::vector<int>{2},
                                                          kBlockSamples);
    return session;
}

// Messages from the editor reach the processor as if through the controller.
void PluginSession::Impl::sendMessage(const char* id) {
    plugin->sendToComponent(id);
}

// The engine address is read right after the open message is sent, so it must have arrived by
// then. displayOpen is set even when no address came, so a close message is still sent later.
bool PluginSession::openDisplay() {
    impl->sendMessage(msg::kEditorOpen);
    impl->displayOpen = true;
    engineRecord = static_cast<const DisplayEngine*>(impl->engineAddress);
    return engineRecord != nullptr;
}

void PluginSession::closeDisplay() {
    if (!impl->displayOpen)
        return;
    impl->sendMessage(msg::kEditorClose);
    impl->displayOpen = false;
}

IPlugView* PluginSession::createEditorView() {
    return impl->plugin->controller()->createView("editor");
}

// Fails if no engine address has been received. From here on, captureFrame advances the editor
// through advance instead of sending timer messages, and song time restarts at 0.
bool PluginSession::followEditor(EditorClock advance) {
    engineRecord = static_cast<const DisplayEngine*>(impl->engineAddress);
    if (!engineRecord)
        return false;
    impl->editorClock = std::move(advance);
    impl->editorMillis = 0;
    return true;
}

// Delivered straight to the component connection, as the editor would; if no message can be
// created, the command is dropped.
void PluginSession::sendCommand(Command command, double value) {
    Impl& s = *impl;
    IMessage* message = s.plugin->createMessage(msg::kValueChange);
    if (!message)
        return;
    if (IAttributeList* attributes = message->getAttributes()) {
        attributes->setInt(msg::kTag, tagOf(command));
        attributes->setFloat(msg::kValue, value);
    }
    s.plugin->componentConnection()->notify(message);
    message->release();
}

// MIDI velocity 0..127 becomes 0..1, e.g. 64 gives about 0.504.
bool PluginSession::addNoteOn(int channel, int key, int velocity, int offset) {
    return impl->events->addNoteOn(channel, float(velocity) / 127.0f, offset, key);
}

bool PluginSession::addSysex(const uint8_t* bytes, uint32_t size, int offset) {
    return impl->events->addSysex(bytes, int(size), offset);
}

// Controllers outside the table, or without a parameter, are skipped but still return true; a
// value of 127 becomes 1.0.
bool PluginSession::addMappedController(int channel, int controller, int value, int offset) {
    if (controller < 0 || controller >= kMappedControllers)
        return true;
    const ParamID id = impl->mapping[channel & 15][controller];
    if (id == kNoParameter)
        return true;
    // Hosts scale 7-bit data to the parameter's normalised range.
    return impl->changes->add(id, double(value) / 127.0, offset);
}

bool PluginSession::blockIsEmpty() const {
    return impl->events->getEventCount() == 0 && impl->changes->getParameterCount() == 0;
}

// The queues are cleared whether or not the processor accepted the block, so nothing is delivered
// twice.
bool PluginSession::process(int samples) {
    Impl& s = *impl;
    ProcessData& data = s.buffers->prepare(samples, s.events, s.changes);
    data.processMode = s.realtime ? kRealtime : kOffline;
    const bool ok = s.plugin->processor()->process(data) == kResultOk;
    s.events->clear();
    s.changes->clear();
    return ok;
}

DisplayFrame PluginSession::captureFrame(int64_t songMillis) {
    Impl& s = *impl;
    // The clock advances by the song time passed since the last capture: captures at 100 and 250
    // ms advance it by 150. An earlier time never steps it back.
    if (s.editorClock) {
        if (songMillis > s.editorMillis)
            s.editorClock(uint32_t(songMillis - s.editorMillis));
        s.editorMillis = std::max(s.editorMillis, songMillis);
    } else {
        s.sendMessage(msg::kEditorTimer);
    }
    DisplayFrame frame;
    if (!engineRecord || engineRecord->framesWritten <= 0)
        return frame;
    if (s.editorClock) {
        // The editor's relay draws the ring; the frame it drew last is the newest.
        frame = engineRecord
                    ->frameRing[(engineRecord->framesWritten - 1) & engineRecord->frameRingMask];
        return frame;
    }
    // The player is the only reader and runs on the thread that processes,
    // so the ring is quiet while it is read.
    const int32_t newest = (engineRecord->framesWritten - 1) & engineRecord->frameRingMask;
    frame = engineRecord->frameRing[newest];
    const_cast<DisplayEngine*>(engineRecord)->framesRead = engineRecord->framesWritten;
    return frame;
}

// Search order: the folder above the program's, the program's folder, that parent's lib/vst3, then
// each given folder not already listed. For /opt/x/bin/lumipane-play this gives /opt/x,
// /opt/x/bin, /opt/x/lib/vst3.
std::vector<std::string> bundleFolders(const std::string& programPath,
                                       const std::vector<std::string>& pluginFolders) {
    std::vector<std::string> folders;
    if (!programPath.empty()) {
        const std::filesystem::path folder = pathFromUtf8(programPath).parent_path();
        folders.push_back(utf8FromPath(folder.parent_path()));
        folders.push_back(utf8FromPath(folder));
        // Installed by a package or `make install`: <prefix>/bin beside <prefix>/lib/vst3.
        folders.push_back(utf8FromPath(folder.parent_path() / "lib" / "vst3"));
    }
    for (const std::string& folder : pluginFolders)
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    return folders;
}

// The first folder holding a LUMIPANE.vst3 directory wins; filesystem errors count as not found.
std::string findBundle(const std::vector<std::string>& folders) {
    std::error_code ignored;
    for (const std::string& folder : folders) {
        const std::filesystem::path candidate = pathFromUtf8(folder) / "LUMIPANE.vst3";
        if (std::filesystem::is_directory(candidate, ignored))
            return utf8FromPath(candidate);
    }
    return {};
}

} // namespace lumipane::play
