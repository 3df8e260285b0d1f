/*
 * Serves as the component handler that the controller is given. Only setDirty has an effect: it
 * raises the instance's edited flag with release ordering, and the processing thread clears that
 * flag with an acquire exchange. Every other handler call answers kNotImplemented. queryInterface
 * returns one of the two handler bases and adds no reference, because addRef and release are
 * no-ops.
 */
#include "EditNotifier.h"

namespace lumipane::lv2 {

using namespace Steinberg;

tresult PLUGIN_API EditNotifier::setDirty(TBool state) {
    // A false state leaves the flag alone; only the next run clears it, once it has written the
    // notice.
    if (state)
        edited.store(true, std::memory_order_release);
    return kResultOk;
}

tresult PLUGIN_API EditNotifier::beginEdit(Vst::ParamID) {
    return kNotImplemented;
}

tresult PLUGIN_API EditNotifier::performEdit(Vst::ParamID, Vst::ParamValue) {
    return kNotImplemented;
}

tresult PLUGIN_API EditNotifier::endEdit(Vst::ParamID) {
    return kNotImplemented;
}

tresult PLUGIN_API EditNotifier::restartComponent(int32) {
    return kNotImplemented;
}

tresult PLUGIN_API EditNotifier::requestOpenEditor(FIDString) {
    return kNotImplemented;
}

tresult PLUGIN_API EditNotifier::startGroupEdit() {
    return kNotImplemented;
}

tresult PLUGIN_API EditNotifier::finishGroupEdit() {
    return kNotImplemented;
}

tresult PLUGIN_API EditNotifier::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler2::iid)) {
        *obj = static_cast<Vst::IComponentHandler2*>(this);
        return kResultOk;
    }
    // FUnknown is answered through the IComponentHandler base, because both bases derive from
    // FUnknown and casting straight to it would be ambiguous.
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid) ||
        FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<Vst::IComponentHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace lumipane::lv2
