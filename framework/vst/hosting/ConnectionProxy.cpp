/*
 * Forwards each message given to notify to its destination, after showing it to an optional
 * observer. connectTo records one destination, then has the source connect to the proxy, undoing
 * the record if the source refuses; disconnect, also run on destruction, tells the source to let
 * go.
 */
#include "ConnectionProxy.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::vsthost {

ConnectionProxy::ConnectionProxy(IConnectionPoint* source) : source(source) {}

ConnectionProxy::~ConnectionProxy() {
    disconnect();
}

bool ConnectionProxy::connectTo(IConnectionPoint* other) {
    if (!other || destination)
        return false;
    // Set before source->connect, so a message the source sends during connect already reaches the
    // destination.
    destination = other;
    if (source->connect(this) != kResultOk) {
        destination = nullptr;
        return false;
    }
    return true;
}

bool ConnectionProxy::disconnect() {
    if (!destination)
        return false;
    if (source)
        source->disconnect(this);
    destination = nullptr;
    return true;
}

tresult PLUGIN_API ConnectionProxy::connect(IConnectionPoint*) {
    return kNotImplemented;
}

tresult PLUGIN_API ConnectionProxy::disconnect(IConnectionPoint*) {
    return kNotImplemented;
}

tresult PLUGIN_API ConnectionProxy::notify(IMessage* message) {
    if (!destination)
        return kResultFalse;
    if (observer && message)
        observer(message);
    return destination->notify(message);
}

} // namespace lumipane::vsthost
