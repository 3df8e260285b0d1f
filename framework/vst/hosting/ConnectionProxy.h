#pragma once
// Stands between two connection points, as hosts do, so that neither side
// holds the other directly: messages given to the proxy go to its destination.

#include <functional>

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivstmessage.h"

namespace lumipane::vsthost {

class ConnectionProxy : public Steinberg::FObject, public Steinberg::Vst::IConnectionPoint {
  public:
    explicit ConnectionProxy(Steinberg::Vst::IConnectionPoint* source);
    ~ConnectionProxy() override;

    // Connects the source to this proxy and the proxy to `destination`.
    bool connectTo(Steinberg::Vst::IConnectionPoint* destination);
    bool disconnect();

    // Sees every message before it is passed on (tests and tools watch the
    // traffic this way). Set it before messages flow.
    using Observer = std::function<void(Steinberg::Vst::IMessage*)>;
    void setObserver(Observer newObserver) { observer = std::move(newObserver); }

    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    OBJ_METHODS(ConnectionProxy, Steinberg::FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IConnectionPoint)
    END_DEFINE_INTERFACES(Steinberg::FObject)
    REFCOUNT_METHODS(Steinberg::FObject)

  private:
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> source;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> destination;
    Observer observer;
};

} // namespace lumipane::vsthost
