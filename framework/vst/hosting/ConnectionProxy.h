#pragma once
// Stands between two connection points, as hosts do, so that neither side
// holds the other directly: messages given to the proxy go to its destination.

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
};

} // namespace lumipane::vsthost
