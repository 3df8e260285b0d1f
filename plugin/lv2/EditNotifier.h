#pragma once
// The component handler the LV2 UI gives the controller: the editor marks the
// project changed through it (setDirty) for exactly the edits that mark a
// VST 3 host's project changed, and it passes that on to the DSP instance,
// whose next run tells the host (state:StateChanged). An LV2 host learns of
// parameter edits from its own ports, so the rest answers nothing.

#include <atomic>

#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace lumipane::lv2 {

class EditNotifier : public Steinberg::Vst::IComponentHandler,
                     public Steinberg::Vst::IComponentHandler2 {
  public:
    // `edited` is the instance's flag; it outlives this notifier.
    explicit EditNotifier(std::atomic<bool>& edited) : edited(edited) {}
    EditNotifier(const EditNotifier&) = delete;
    EditNotifier& operator=(const EditNotifier&) = delete;

    Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool state) override;

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID,
                                              Steinberg::Vst::ParamValue) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString) override;
    Steinberg::tresult PLUGIN_API startGroupEdit() override;
    Steinberg::tresult PLUGIN_API finishGroupEdit() override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    // Owned by the instance's link, which outlives the controller's use of it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

  private:
    std::atomic<bool>& edited;
};

} // namespace lumipane::lv2
