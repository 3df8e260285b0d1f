#pragma once
// A test host for the LUMIPANE bundle: loads the module, creates one
// connected instance, records what the processor sends to the controller, and
// plays the editor's side of the message protocol.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DisplayEngine.h"
#include "hosting/EventList.h"
#include "hosting/ModuleLoader.h"
#include "hosting/ParameterChanges.h"
#include "hosting/PluginInstance.h"
#include "hosting/ProcessBuffers.h"

namespace lumipane::test {

// A message the processor sent, with the attributes of the protocol.
struct SeenMessage {
    std::string id;
    bool hasTag = false;
    int64_t tag = 0;
    bool hasValue = false;
    double value = 0.0;
    bool hasAddress = false;
    std::vector<uint8_t> address; // "gbset"
};

std::unique_ptr<vsthost::LoadedModule> loadBundle();

class PluginHarness {
  public:
    explicit PluginHarness(vsthost::LoadedModule& module, double sampleRate = 44100.0,
                           int maxBlock = 512);
    // An instance from a factory in this process (tests that reach the editor's objects).
    explicit PluginHarness(Steinberg::IPluginFactory* factory, double sampleRate = 44100.0,
                           int maxBlock = 512);
    ~PluginHarness();

    vsthost::PluginInstance& instance() { return *plugin; }
    Steinberg::Vst::IComponent* component() { return plugin->component(); }
    Steinberg::Vst::IAudioProcessor* processor() { return plugin->processor(); }
    Steinberg::Vst::IEditController* controller() { return plugin->controller(); }

    // Runs one block with the harness's event and change lists (cleared after).
    Steinberg::tresult process(int samples, bool withEvents = true, bool withChanges = true);
    vsthost::EventList& events() { return *eventList; }
    vsthost::ParameterChanges& changes() { return *changeList; }
    vsthost::ProcessBuffers& buffers() { return *processBuffers; }

    // Editor side of the protocol.
    Steinberg::tresult send(const char* messageId);
    Steinberg::tresult sendValueChange(int64_t tag, double value);
    Steinberg::tresult sendFileSelect(int64_t tag, const std::vector<uint8_t>& pathBytes);
    Steinberg::tresult sendFileSelect(int64_t tag, const std::string& path); // with its NUL

    // What the processor sent; read it while no other thread calls the instance.
    std::vector<SeenMessage> seen;
    std::vector<std::string> seenIds() const;
    void clearSeen() {
        std::lock_guard<std::mutex> lock(seenMutex);
        seen.clear();
    }

    // The engine record, found through the address of "Processor:getState".
    DisplayEngine& engine();
    // The component state as saved by getState.
    std::vector<uint8_t> saveState();
    Steinberg::tresult loadState(const std::vector<uint8_t>& bytes);

  private:
    std::unique_ptr<vsthost::PluginInstance> plugin;
    Steinberg::IPtr<vsthost::EventList> eventList;
    Steinberg::IPtr<vsthost::ParameterChanges> changeList;
    std::unique_ptr<vsthost::ProcessBuffers> processBuffers;
    DisplayEngine* engineRecord = nullptr;
    std::mutex seenMutex;
};

// The bytes of a path attribute: the UTF-8 text and its terminating NUL.
std::vector<uint8_t> pathAttribute(const std::string& path);

// An SDK string (names, titles, categories) as 8-bit text; the plug-in's are ASCII.
std::string narrow(const Steinberg::char16* text);

} // namespace lumipane::test
