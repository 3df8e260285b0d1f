/*
 * Builds a host-side plug-in instance from a factory and tears it down, and lets HostContext
 * refuse message creation. create picks the first audio module class, creates and initializes the
 * component with the host context, takes its processor interface, then creates and initializes the
 * controller the component names. When both sides expose connection points, a ConnectionProxy is
 * put in front of each and they are connected crosswise. On any failure create returns null, and
 * destroying the partial instance undoes only the steps that succeeded.
 */
#include "PluginInstance.h"

#include <cstring>

#include "pluginterfaces/vst/ivsthostapplication.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::vsthost {

tresult PLUGIN_API HostContext::createInstance(TUID cid, TUID iid, void** obj) {
    // Only requests for the message class are refused; everything else goes to the base class.
    if (!messagesAllowed && FUnknownPrivate::iidEqual(cid, IMessage::iid)) {
        *obj = nullptr;
        return kResultFalse;
    }
    return HostApplication::createInstance(cid, iid, obj);
}

std::unique_ptr<PluginInstance> PluginInstance::create(const LoadedModule& module,
                                                       std::string& error) {
    return create(module.factory(), error);
}

std::unique_ptr<PluginInstance> PluginInstance::create(IPluginFactory* factory,
                                                       std::string& error) {
    if (!factory) {
        error = "no factory";
        return nullptr;
    }
    std::unique_ptr<PluginInstance> instance(new PluginInstance);
    instance->hostContext = std::make_unique<HostContext>();

    PClassInfo info{};
    int32 componentIndex = -1;
    // `info` is reused: the break leaves it holding the matching class, whose cid is used below.
    for (int32 i = 0; i < factory->countClasses(); ++i) {
        if (factory->getClassInfo(i, &info) == kResultOk &&
            std::strcmp(info.category, kVstAudioEffectClass) == 0) {
            componentIndex = i;
            break;
        }
    }
    if (componentIndex < 0) {
        error = "no audio module class";
        return nullptr;
    }
    // A success result with a null pointer is treated as failure too.
    if (factory->createInstance(info.cid, IComponent::iid,
                                reinterpret_cast<void**>(&instance->componentPtr)) != kResultOk ||
        !instance->componentPtr) {
        error = "cannot create the component";
        return nullptr;
    }
    if (instance->componentPtr->initialize(
            static_cast<IHostApplication*>(instance->hostContext.get())) != kResultOk) {
        error = "component initialize failed";
        return nullptr;
    }
    // Set only after initialize succeeds, so the destructor calls terminate exactly for
    // initialized objects.
    instance->componentInitialized = true;
    if (instance->componentPtr->queryInterface(
            IAudioProcessor::iid, reinterpret_cast<void**>(&instance->processorPtr)) != kResultOk) {
        error = "component is no audio processor";
        return nullptr;
    }

    TUID controllerId{};
    if (instance->componentPtr->getControllerClassId(controllerId) != kResultOk ||
        factory->createInstance(controllerId, IEditController::iid,
                                reinterpret_cast<void**>(&instance->controllerPtr)) != kResultOk ||
        !instance->controllerPtr) {
        error = "cannot create the controller";
        return nullptr;
    }
    if (instance->controllerPtr->initialize(
            static_cast<IHostApplication*>(instance->hostContext.get())) != kResultOk) {
        error = "controller initialize failed";
        return nullptr;
    }
    instance->controllerInitialized = true;

    // Results are ignored: a side without a connection point stays null, no proxies are made,
    // connect returns false, and the instance is still returned.
    instance->componentPtr->queryInterface(IConnectionPoint::iid,
                                           reinterpret_cast<void**>(&instance->componentPoint));
    instance->controllerPtr->queryInterface(IConnectionPoint::iid,
                                            reinterpret_cast<void**>(&instance->controllerPoint));
    if (instance->componentPoint && instance->controllerPoint) {
        // owned adopts the reference from new, so each proxy is held once.
        instance->componentProxy = owned(new ConnectionProxy(instance->componentPoint));
        instance->controllerProxy = owned(new ConnectionProxy(instance->controllerPoint));
    }
    instance->connect();
    return instance;
}

void PluginInstance::disconnect() {
    if (componentProxy)
        componentProxy->disconnect();
    if (controllerProxy)
        controllerProxy->disconnect();
}

bool PluginInstance::connect() {
    if (!componentProxy || !controllerProxy)
        return false;
    // Both connections are attempted even if the first fails; the component proxy carries
    // component-to-controller messages.
    const bool component = componentProxy->connectTo(controllerPoint);
    const bool controller = controllerProxy->connectTo(componentPoint);
    return component && controller;
}

PluginInstance::~PluginInstance() {
    // Parts both sides before either is terminated; dropping the proxies also releases their own
    // references on the connection points.
    disconnect();
    componentProxy = nullptr;
    controllerProxy = nullptr;
    if (componentPoint)
        componentPoint->release();
    if (controllerPoint)
        controllerPoint->release();
    // Controller goes before the component, and the processor interface before the component it
    // came from; hostContext, the first member, is destroyed after this body, so both terminate
    // calls still have it.
    if (controllerPtr) {
        if (controllerInitialized)
            controllerPtr->terminate();
        controllerPtr->release();
    }
    if (processorPtr)
        processorPtr->release();
    if (componentPtr) {
        if (componentInitialized)
            componentPtr->terminate();
        componentPtr->release();
    }
}

IMessage* PluginInstance::createMessage(const char* messageId) {
    IMessage* message = allocateMessage(hostContext.get());
    if (message)
        message->setMessageID(messageId);
    return message;
}

tresult PluginInstance::sendToComponent(const char* messageId) {
    IMessage* message = createMessage(messageId);
    if (!message)
        return kResultFalse;
    // The host's reference is released once notify returns, whatever the result.
    const tresult result = componentPoint ? componentPoint->notify(message) : kResultFalse;
    message->release();
    return result;
}

} // namespace lumipane::vsthost
