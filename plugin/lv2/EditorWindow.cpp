#include "EditorWindow.h"

#include <X11/Xlib.h>

#include <map>
#include <memory>

#include "EditNotifier.h"
#include "HostRunLoop.h"
#include "InstancePeer.h"
#include "MainVSTController.h"
#include "MainVSTGUIEditor.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

namespace lumipane::lv2 {

using namespace Steinberg;

namespace {

// The view's frame: hands out the run loop and passes the editor's size
// requests on to the LV2 host.
class ResizingFrame : public IPlugFrame {
  public:
    ResizingFrame(vsthost::HostRunLoop& loop, const LV2UI_Resize* resize)
        : loop(loop), resize(resize) {}
    ResizingFrame(const ResizingFrame&) = delete;
    ResizingFrame& operator=(const ResizingFrame&) = delete;

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override {
        if (!view || !newSize)
            return kInvalidArgument;
        // The editor's window follows its own size; the host's window is told.
        if (resize && resize->ui_resize)
            resize->ui_resize(resize->handle, newSize->getWidth(), newSize->getHeight());
        return view->onSize(newSize) == kResultTrue ? kResultTrue : kResultFalse;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            addRef();
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
            return loop.queryInterface(iid, obj);
        *obj = nullptr;
        return kNoInterface;
    }
    // Owned by the window's parts, which outlive the view's use of it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

  private:
    vsthost::HostRunLoop& loop;
    const LV2UI_Resize* resize;
};

// The newest child of `parent`: the window the editor just made in it.
uintptr_t newestChild(uintptr_t parent) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    ::Window root = 0, up = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    uintptr_t found = 0;
    XSync(display, False);
    if (XQueryTree(display, ::Window(parent), &root, &up, &children, &count) && count > 0)
        found = uintptr_t(children[count - 1]);
    if (children)
        XFree(children);
    XCloseDisplay(display);
    return found;
}

} // namespace

namespace {

// The controller and the processor's peer of one DSP instance, shared by all of
// its open UIs as the VST 3 edition's views share one controller: the engine's
// frames are read once and drawn by every view, and the peer counts every open
// editor. Made by the first UI of the instance, gone with the last.
struct InstanceLink {
    // Deleted outright after both parts are terminated, as the project's hosts do:
    // the SDK's own classes take references to it that they never give back.
    std::unique_ptr<Vst::HostApplication> context;
    std::unique_ptr<EditNotifier> notifier;
    InstancePeer* peer = nullptr;
    MainVSTController* controller = nullptr;
    int users = 0;

    ~InstanceLink() {
        if (controller) {
            controller->disconnect(peer);
            peer->disconnect(controller);
            controller->terminate();
            controller->release();
        }
        if (peer) {
            peer->terminate();
            peer->release();
        }
    }
};

// The UI thread's links, by engine record; hosts make and free UIs on one thread.
std::map<Lv2Instance*, std::unique_ptr<InstanceLink>>& instanceLinks() {
    static std::map<Lv2Instance*, std::unique_ptr<InstanceLink>> links;
    return links;
}

// The instance's link, made and connected if this is its first UI; null when
// the controller can't be made.
InstanceLink* useInstanceLink(Lv2Instance& instance) {
    auto& links = instanceLinks();
    auto found = links.find(&instance);
    if (found == links.end()) {
        auto link = std::make_unique<InstanceLink>();
        link->context = std::make_unique<Vst::HostApplication>();
        link->notifier = std::make_unique<EditNotifier>(instance.userEdited);
        link->peer = new InstancePeer(instance.core.engine());
        if (link->peer->initialize(link->context.get()) != kResultOk)
            return nullptr;
        link->controller = static_cast<MainVSTController*>(
            static_cast<Vst::IEditController*>(MainVSTController::createInstance(nullptr)));
        if (link->controller->initialize(link->context.get()) != kResultOk ||
            link->peer->connect(link->controller) != kResultOk ||
            link->controller->connect(link->peer) != kResultOk ||
            link->controller->setComponentHandler(link->notifier.get()) != kResultOk)
            return nullptr;
        found = links.emplace(&instance, std::move(link)).first;
    }
    ++found->second->users;
    return found->second.get();
}

void releaseInstanceLink(Lv2Instance* instance) {
    auto& links = instanceLinks();
    const auto found = links.find(instance);
    if (found != links.end() && --found->second->users <= 0)
        links.erase(found);
}

} // namespace

struct EditorWindow::Parts {
    explicit Parts(const LV2UI_Resize* resize)
        : loop(new vsthost::HostRunLoop), frame(*loop, resize) {}
    ~Parts() {
        // The view first: closing, it tells the peer and leaves the controller's list.
        if (view) {
            view->removed();
            view->setFrame(nullptr);
            view->release();
        }
        if (instance)
            releaseInstanceLink(instance);
        loop->release();
    }
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    vsthost::HostRunLoop* loop;
    ResizingFrame frame;
    // Set once the instance's link counts this window among its users.
    Lv2Instance* instance = nullptr;
    IPlugView* view = nullptr;
};

EditorWindow::EditorWindow(std::unique_ptr<Parts> made) : parts(std::move(made)) {}

EditorWindow::~EditorWindow() = default;

std::unique_ptr<EditorWindow> EditorWindow::open(Lv2Instance& instance, uintptr_t parent,
                                                 float scale, const LV2UI_Resize* resize) {
    if (!parent)
        return nullptr;
    MainVSTController::setEditorFactory(&createEditorView);
    auto parts = std::make_unique<Parts>(resize);
    InstanceLink* link = useInstanceLink(instance);
    if (!link)
        return nullptr;
    parts->instance = &instance;
    parts->view = link->controller->createView(Vst::ViewType::kEditor);
    if (!parts->view || parts->view->setFrame(&parts->frame) != kResultOk)
        return nullptr;
    // Given before the window opens, the scale sizes the window from the start.
    if (scale != 1.0f) {
        IPlugViewContentScaleSupport* scaling = nullptr;
        if (parts->view->queryInterface(IPlugViewContentScaleSupport::iid,
                                        reinterpret_cast<void**>(&scaling)) == kResultOk &&
            scaling) {
            scaling->setContentScaleFactor(scale);
            scaling->release();
        }
    }
    if (parts->view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) !=
        kResultOk)
        return nullptr;
    ViewRect size;
    if (parts->view->getSize(&size) == kResultTrue && resize && resize->ui_resize)
        resize->ui_resize(resize->handle, size.getWidth(), size.getHeight());
    std::unique_ptr<EditorWindow> window(new EditorWindow(std::move(parts)));
    window->child = newestChild(parent);
    return window;
}

bool EditorWindow::setScale(float scale) {
    IPlugViewContentScaleSupport* scaling = nullptr;
    if (parts->view->queryInterface(IPlugViewContentScaleSupport::iid,
                                    reinterpret_cast<void**>(&scaling)) != kResultOk ||
        !scaling)
        return false;
    const bool taken = scaling->setContentScaleFactor(scale) == kResultTrue;
    scaling->release();
    return taken;
}

void EditorWindow::idle() {
    parts->loop->runPending();
}

} // namespace lumipane::lv2
