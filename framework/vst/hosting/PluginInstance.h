#pragma once
// One plug-in instance as a host holds it: the component (processor) and its
// edit controller, created from a loaded module's factory, initialised with a
// host context and connected through two connection proxies. Destruction
// disconnects, terminates and releases both in the order hosts use.

#include <memory>
#include <string>

#include "ConnectionProxy.h"
#include "HostContext.h"
#include "ModuleLoader.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace lumipane::vsthost {

class PluginInstance {
  public:
    // Creates the first class of category "Audio Module Class" and the
    // controller it names. Null with `error` filled on failure.
    static std::unique_ptr<PluginInstance> create(const LoadedModule& module, std::string& error);
    // The same from a factory that lives in this process (tests that link the plug-in's
    // code to reach its objects directly); the factory must outlive the instance.
    static std::unique_ptr<PluginInstance> create(Steinberg::IPluginFactory* factory,
                                                  std::string& error);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    Steinberg::Vst::IComponent* component() const { return componentPtr; }
    Steinberg::Vst::IAudioProcessor* processor() const { return processorPtr; }
    Steinberg::Vst::IEditController* controller() const { return controllerPtr; }
    HostContext& host() { return *hostContext; }

    // The component's and controller's own connection points.
    Steinberg::Vst::IConnectionPoint* componentConnection() const { return componentPoint; }
    Steinberg::Vst::IConnectionPoint* controllerConnection() const { return controllerPoint; }

    // Parts component and controller, or connects them again through the same
    // proxies (and their observers), as hosts do around a component's terminate.
    void disconnect();
    bool connect();

    // Watches the messages the component sends to the controller.
    void observeComponentMessages(ConnectionProxy::Observer observer) {
        if (componentProxy)
            componentProxy->setObserver(std::move(observer));
    }

    // Sends a message with this ID (and no attributes) to the component, as if
    // it came from the controller; returns the component's answer.
    Steinberg::tresult sendToComponent(const char* messageId);

    // A fresh message from the host context, one reference held by the caller.
    Steinberg::Vst::IMessage* createMessage(const char* messageId);

  private:
    PluginInstance() = default;
    // The SDK's host application ignores reference counting (it is meant to
    // live as long as the host), so the instance owns and deletes it last.
    std::unique_ptr<HostContext> hostContext;
    Steinberg::Vst::IComponent* componentPtr = nullptr;
    Steinberg::Vst::IAudioProcessor* processorPtr = nullptr;
    Steinberg::Vst::IEditController* controllerPtr = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    Steinberg::IPtr<ConnectionProxy> componentProxy;
    Steinberg::IPtr<ConnectionProxy> controllerProxy;
    bool componentInitialized = false;
    bool controllerInitialized = false;
};

} // namespace lumipane::vsthost
