#include "VSTGUIEditor.h"

#include "HostPlatform.h"
#include "OffscreenDriver.h"

#include <cstring>

namespace lumigui {

using namespace Steinberg;

namespace {
constexpr uint32_t kDefaultIdleRateMs = 100;

// VST 3 virtual key codes (keycodes.h) as far as the toolkit has a meaning for them.
VirtualKey virtualKeyFromHost(int16 keyCode) {
    switch (keyCode) {
    case 1:
        return VirtualKey::Back;
    case 2:
        return VirtualKey::Tab;
    case 4:
        return VirtualKey::Return;
    case 6:
        return VirtualKey::Escape;
    case 7:
        return VirtualKey::Space;
    case 9:
        return VirtualKey::End;
    case 10:
        return VirtualKey::Home;
    case 11:
        return VirtualKey::Left;
    case 12:
        return VirtualKey::Up;
    case 13:
        return VirtualKey::Right;
    case 14:
        return VirtualKey::Down;
    case 15:
        return VirtualKey::PageUp;
    case 16:
        return VirtualKey::PageDown;
    case 19:
        return VirtualKey::Enter;
    case 22:
        return VirtualKey::Delete;
    default:
        return VirtualKey::NoKey;
    }
}
} // namespace

CKeyEvent keyEventFromHost(char16 key, int16 keyCode, int16 modifiers) {
    CKeyEvent event;
    event.virt = virtualKeyFromHost(keyCode);
    if (event.virt == VirtualKey::NoKey)
        event.character = static_cast<char32_t>(static_cast<uint16_t>(key));
    // KeyModifier: shift 1, alternate 2, command 4 (Ctrl outside the Mac).
    if (modifiers & 1)
        event.modifiers |= kModifierShift;
    if (modifiers & 2)
        event.modifiers |= kModifierAlt;
    if (modifiers & 4)
        event.modifiers |= kModifierCommand;
    return event;
}

namespace {
bool sameSize(const ViewRect& a, const ViewRect& b) {
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight();
}
} // namespace

VSTGUIEditor::VSTGUIEditor(Vst::EditController* controller, ViewRect* size)
    : EditorView(controller, size), unscaledRect(getRect()), hostRect(getRect()),
      timer(new CVSTGUITimer(this, kDefaultIdleRateMs)) {}

VSTGUIEditor::~VSTGUIEditor() {
    timer->stop();
    timer->forget();
    if (frame) {
        frame->forget();
        frame = nullptr;
    }
}

void VSTGUIEditor::setIdleRate(int32_t millis) {
    timer->setFireTime(static_cast<uint32_t>(std::max(millis, 1)));
}

int32_t VSTGUIEditor::getIdleRate() const {
    return static_cast<int32_t>(timer->getFireTime());
}

CMessageResult VSTGUIEditor::notify(CBaseObject* /*sender*/, IdStringPtr message) {
    if (message != CVSTGUITimer::kMsgTimer)
        return kMessageUnknown;
    if (frame)
        frame->idle();
    return kMessageNotified;
}

tresult PLUGIN_API VSTGUIEditor::isPlatformTypeSupported(FIDString type) {
    const FIDString native = nativePlatformType();
    return (type && native && std::strcmp(type, native) == 0) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VSTGUIEditor::attached(void* parent, FIDString type) {
    if (isPlatformTypeSupported(type) != kResultTrue || !parent)
        return kResultFalse;
    hostLoop = hostEventLoop(plugFrame);
    timer->setEventLoop(hostLoop);
    if (!open(parent, PlatformType::kDefaultNative)) {
        hostLoop = nullptr;
        return kResultFalse;
    }
    if (frame)
        frame->setScaleFactor(contentScale);
    timer->start();
    const tresult result = EditorView::attached(parent, type);
    // A factor given before the window opened, and never followed by getSize, is news to
    // the host: its window still has the size it asked before.
    requestScaledSize();
    return result;
}

tresult PLUGIN_API VSTGUIEditor::attachedOffscreen() {
    if (frame || offscreen)
        return kResultFalse;
    // The timer gets its loop once the driver exists; until then it only records its rate.
    timer->setEventLoop(nullptr);
    if (!open(nullptr, PlatformType::kDefaultNative) || !frame) {
        close();
        return kResultFalse;
    }
    // A factor the host gave before the view opened sizes the image from the start.
    frame->setScaleFactor(contentScale);
    offscreen = std::make_unique<OffscreenDriver>(frame);
    // One clock for the frame's timers and the idle timer: the driver's, moved by the host.
    hostLoop = EventLoopPtr(std::shared_ptr<void>{}, &offscreen->loop());
    timer->setEventLoop(hostLoop);
    timer->start();
    offscreen->renderAll();
    return EditorView::attached(nullptr, kPlatformTypeX11EmbedWindowID);
}

tresult PLUGIN_API VSTGUIEditor::advanceOffscreen(uint32 milliseconds) {
    if (!offscreen)
        return kResultFalse;
    offscreen->advance(milliseconds);
    return kResultOk;
}

tresult PLUGIN_API VSTGUIEditor::readOffscreenPixels(uint32* pixels, int32 width, int32 height,
                                                     int32 stride) {
    if (!offscreen)
        return kResultFalse;
    if (!pixels || width != getRect().getWidth() || height != getRect().getHeight() ||
        stride < width)
        return kInvalidArgument;
    return offscreen->copyPixels(pixels, width, height, stride) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API VSTGUIEditor::removed() {
    timer->stop();
    // The driver lets the frame go before the editor closes it.
    if (offscreen) {
        offscreen->detach();
        timer->setEventLoop(nullptr);
        hostLoop = nullptr;
    }
    close();
    offscreen.reset();
    timer->setEventLoop(nullptr);
    hostLoop = nullptr;
    return EditorView::removed();
}

namespace {
// A key's identity across its press and release (the character's case may change between
// them with Shift).
int32 keyIdentity(char16 key, int16 keyCode) {
    if (keyCode != 0)
        return 0x10000 | static_cast<uint16>(keyCode);
    return (key >= u'A' && key <= u'Z') ? key - u'A' + u'a' : key;
}
} // namespace

// Keys nothing in the editor used are answered kResultFalse, so the host acts on them
// (its transport, its shortcuts).
tresult PLUGIN_API VSTGUIEditor::onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
    if (!frame)
        return kResultFalse;
    if (!frame->platformOnKeyDown(keyEventFromHost(key, keyCode, modifiers)))
        return kResultFalse;
    keysTaken.insert(keyIdentity(key, keyCode));
    return kResultTrue;
}

// A release belongs to whoever took the press: the host never sees half a key.
tresult PLUGIN_API VSTGUIEditor::onKeyUp(char16 key, int16 keyCode, int16 modifiers) {
    const bool pressTaken = keysTaken.erase(keyIdentity(key, keyCode)) != 0;
    if (!frame)
        return pressTaken ? kResultTrue : kResultFalse;
    const bool used = frame->platformOnKeyUp(keyEventFromHost(key, keyCode, modifiers));
    return (used || pressTaken) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VSTGUIEditor::checkSizeConstraint(ViewRect* rect) {
    // Hosts ask even of a view that cannot resize: the answer is its one size, kept
    // where the host placed it.
    if (!rect)
        return kInvalidArgument;
    const ViewRect own = getRect();
    rect->right = rect->left + own.getWidth();
    rect->bottom = rect->top + own.getHeight();
    return kResultTrue;
}

tresult PLUGIN_API VSTGUIEditor::onFocus(TBool state) {
    // The keyboard went to the host: an entry being typed ends as if the user ended it,
    // so nothing typed is lost and no view keeps asking for keys. Regained, nothing
    // starts until the user clicks.
    if (!state && frame)
        frame->setFocusView(nullptr);
    return kResultTrue;
}

tresult PLUGIN_API VSTGUIEditor::setContentScaleFactor(ScaleFactor factor) {
    if (!(factor >= CFrame::kMinScaleFactor && factor <= CFrame::kMaxScaleFactor))
        return kResultFalse;
    if (double(factor) == contentScale)
        return kResultTrue;
    contentScale = factor;
    if (frame)
        frame->setScaleFactor(contentScale);
    // Without a window the next getSize answers the new size; attached() asks the host
    // for it if the host never asked.
    if (isAttached())
        requestScaledSize();
    else
        setRect(scaledRect());
    return kResultTrue;
}

ViewRect VSTGUIEditor::scaledRect() const {
    // Rounded as the frame rounds its own pixel size.
    const CRect pixels = scaledToPixels(
        CRect(0, 0, unscaledRect.getWidth(), unscaledRect.getHeight()), contentScale);
    return ViewRect(unscaledRect.left, unscaledRect.top,
                    unscaledRect.left + static_cast<int32>(pixels.getWidth()),
                    unscaledRect.top + static_cast<int32>(pixels.getHeight()));
}

void VSTGUIEditor::requestScaledSize() {
    const ViewRect wanted = scaledRect();
    if (!plugFrame || sameSize(wanted, hostRect)) {
        setRect(wanted);
        return;
    }
    // While the host handles the request getSize answers the size the host knows: hosts
    // compare the two and do nothing when they are equal. The host's onSize with the
    // wanted size is granted on the way.
    setRect(ViewRect(wanted.left, wanted.top, wanted.left + hostRect.getWidth(),
                     wanted.top + hostRect.getHeight()));
    ViewRect request = wanted;
    if (plugFrame->resizeView(this, &request) == kResultTrue)
        hostRect = wanted;
    // The editor draws at this size whatever the host did.
    setRect(wanted);
}

tresult PLUGIN_API VSTGUIEditor::getSize(ViewRect* size) {
    const tresult result = EditorView::getSize(size);
    if (result == kResultTrue)
        hostRect = getRect();
    return result;
}

tresult PLUGIN_API VSTGUIEditor::onSize(ViewRect* newSize) {
    // The editor has one size at each factor; the host may only grant it.
    const ViewRect wanted = scaledRect();
    if (!newSize || !sameSize(*newSize, wanted))
        return kResultFalse;
    setRect(wanted);
    hostRect = wanted;
    return kResultTrue;
}

} // namespace lumigui
