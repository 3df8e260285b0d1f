/*
 * Counts and declines every resize request from a plug-in view, and answers queries for IRunLoop
 * by forwarding them to the run loop it holds a reference on for its whole lifetime.
 */
#include "HostPlugFrame.h"

namespace lumipane::vsthost {

using namespace Steinberg;

HostPlugFrame::HostPlugFrame(HostRunLoop* loop) : runLoop(loop) {
    if (runLoop)
        runLoop->addRef();
}

HostPlugFrame::~HostPlugFrame() {
    if (runLoop)
        runLoop->release();
}

uint32 PLUGIN_API HostPlugFrame::release() {
    // Deletes itself when the last reference goes; the destructor then drops the run loop
    // reference.
    const uint32 left = --references;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API HostPlugFrame::resizeView(IPlugView*, ViewRect*) {
    ++resizeCount;
    return kResultFalse;
}

tresult PLUGIN_API HostPlugFrame::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) ||
        FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        addRef();
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    // The run loop's own queryInterface adds the reference the caller receives.
    if (runLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
        return runLoop->queryInterface(iid, obj);
    *obj = nullptr;
    return kNoInterface;
}

} // namespace lumipane::vsthost
