#pragma once
// The editor base: a VST 3 plug-in view that opens a frame in the host's window, runs
// the idle timer on the host's run loop and passes the host's keys to the frame. It
// takes the host's content scale factor: the window grows by it (asked of the host
// through the plug-in frame's resizeView) while the views keep their own units. Hosts
// give the factor before or after attached(), several times or never, and some never
// ask getSize again: the view asks for the scaled size whenever the last size the host
// saw differs from it. Hosts without a window (tools that picture the editor) open it
// off-screen instead.

#include "Frame.h"
#include "Timer.h"

#include "IOffscreenPlugView.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <set>

namespace lumigui {

class OffscreenDriver;

class VSTGUIEditor : public Steinberg::Vst::EditorView,
                     public Steinberg::IOffscreenPlugView,
                     public Steinberg::IPlugViewContentScaleSupport,
                     public VSTGUIEditorInterface,
                     public CBaseObject {
  public:
    // The idle timer starts at 100 ms; `setIdleRate` changes it.
    VSTGUIEditor(Steinberg::Vst::EditController* controller, Steinberg::ViewRect* size = nullptr);
    ~VSTGUIEditor() override;

    // Builds the frame in `parent`; the timer starts only when this succeeds.
    virtual bool open(void* parent, const PlatformType& platformType) = 0;
    virtual void close() = 0;

    // The factor the host gave (1 until it gives one).
    double getContentScaleFactor() const { return contentScale; }

    void setIdleRate(int32_t millis);
    int32_t getIdleRate() const;
    CFrame* getFrame() const { return frame; }
    EventLoopPtr getEventLoop() const override { return hostLoop; }

    // Timer ticks make the frame do its idle work.
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override;

    // One reference count for the view and the toolkit object.
    void remember() override { addRef(); }
    void forget() override { release(); }
    int32_t getNbReference() const override {
        return static_cast<int32_t>(const_cast<VSTGUIEditor*>(this)->getRefCount());
    }

    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    // Grants only the editor's size at the current factor.
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;
    Steinberg::tresult PLUGIN_API canResize() override { return Steinberg::kResultFalse; }
    // Accepts factors from CFrame::kMinScaleFactor to kMaxScaleFactor.
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    // Off-screen: the frame paints into an image and its timers run on the host's clock.
    Steinberg::tresult PLUGIN_API attachedOffscreen() override;
    Steinberg::tresult PLUGIN_API advanceOffscreen(Steinberg::uint32 milliseconds) override;
    Steinberg::tresult PLUGIN_API readOffscreenPixels(Steinberg::uint32* pixels,
                                                      Steinberg::int32 width,
                                                      Steinberg::int32 height,
                                                      Steinberg::int32 stride) override;

    OBJ_METHODS(VSTGUIEditor, Steinberg::Vst::EditorView)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::IOffscreenPlugView)
    DEF_INTERFACE(Steinberg::IPlugViewContentScaleSupport)
    END_DEFINE_INTERFACES(Steinberg::Vst::EditorView)
    REFCOUNT_METHODS(Steinberg::Vst::EditorView)

  protected:
    CFrame* frame = nullptr;

  private:
    // The editor's size in pixels at the current factor.
    Steinberg::ViewRect scaledRect() const;
    // Asks the host for the scaled size unless the host has seen it already.
    void requestScaledSize();

    // The size the editor was made with, in its own units.
    Steinberg::ViewRect unscaledRect;
    // The last size the host had from getSize or gave through onSize.
    Steinberg::ViewRect hostRect;
    double contentScale = 1.0;
    CVSTGUITimer* timer;
    EventLoopPtr hostLoop;
    std::unique_ptr<OffscreenDriver> offscreen;
    // Keys whose press the editor used, until their release.
    std::set<Steinberg::int32> keysTaken;
};

// The host's key event as the toolkit's (VST 3 virtual key codes and modifiers).
CKeyEvent keyEventFromHost(Steinberg::char16 key, Steinberg::int16 keyCode,
                           Steinberg::int16 modifiers);

} // namespace lumigui
