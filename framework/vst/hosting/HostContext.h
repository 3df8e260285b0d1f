#pragma once
// The host application object handed to initialize: creates messages and
// attribute lists for the plug-in's connection points. Message creation can
// be switched off to play a host that cannot create them.

#include <atomic>

#include "public.sdk/source/vst/hosting/hostclasses.h"

namespace lumipane::vsthost {

class HostContext : public Steinberg::Vst::HostApplication {
  public:
    void allowMessages(bool allowed) { messagesAllowed = allowed; }

    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid,
                                                 void** obj) override;

  private:
    std::atomic<bool> messagesAllowed{true};
};

} // namespace lumipane::vsthost
