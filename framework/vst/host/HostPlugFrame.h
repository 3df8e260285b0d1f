#pragma once
// The host's frame around a plug-in view: it refuses resizing (the views we host have
// one size) and hands out the host's run loop.

#include "HostRunLoop.h"

namespace lumipane::vsthost {

class HostPlugFrame : public Steinberg::IPlugFrame {
  public:
    // Holds a reference to `runLoop`.
    explicit HostPlugFrame(HostRunLoop* runLoop);
    HostPlugFrame(const HostPlugFrame&) = delete;
    HostPlugFrame& operator=(const HostPlugFrame&) = delete;

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                             Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override;

    int resizeRequests() const { return resizeCount; }

  private:
    virtual ~HostPlugFrame();
    HostRunLoop* runLoop;
    int resizeCount = 0;
    std::atomic<Steinberg::uint32> references{1};
};

} // namespace lumipane::vsthost
