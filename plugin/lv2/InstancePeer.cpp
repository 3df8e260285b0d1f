/*
 * Binds an EditorPeer to the instance's engine; messages the peer doesn't handle fall through to
 * ComponentBase's own notify.
 */
#include "InstancePeer.h"

namespace lumipane::lv2 {

using namespace Steinberg;

InstancePeer::InstancePeer(GuardedEngine& engine) : peer(*this) {
    peer.prepare(&engine);
}

tresult PLUGIN_API InstancePeer::notify(Vst::IMessage* message) {
    if (!message)
        return kInvalidArgument;
    tresult result = kResultOk;
    // The peer returns whether it took the message, and puts its answer in result.
    if (peer.handle(message, result))
        return result;
    return ComponentBase::notify(message);
}

} // namespace lumipane::lv2
