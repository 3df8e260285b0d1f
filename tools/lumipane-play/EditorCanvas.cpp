/*
 * Opens the plug-in editor without a window and keeps its latest picture. open takes the view,
 * checks its size, attaches it through the off-screen extension and lets the session advance the
 * editor's clock. read fills scratch and swaps it into current when it changed. View owns the
 * interface references, so each early return in open undoes what was taken.
 */
#include "EditorCanvas.h"

#include "IOffscreenPlugView.h"
#include "pluginterfaces/gui/iplugview.h"

using namespace Steinberg;

namespace lumipane::play {

struct EditorCanvas::View {
    IPlugView* plugView = nullptr;
    IOffscreenPlugView* offscreen = nullptr;
    bool attached = false;

    ~View() {
        // The view is removed before the releases, and only if attaching succeeded.
        if (attached)
            plugView->removed();
        if (offscreen)
            offscreen->release();
        if (plugView)
            plugView->release();
    }
};

std::unique_ptr<EditorCanvas> EditorCanvas::open(PluginSession& session, std::string& error) {
    std::unique_ptr<EditorCanvas> canvas(new EditorCanvas);
    canvas->view = std::make_unique<View>();
    View& v = *canvas->view;
    v.plugView = session.createEditorView();
    if (!v.plugView) {
        error = "the plug-in has no editor";
        return nullptr;
    }
    ViewRect size{};
    // The 4096 cap bounds the two pixel buffers, each width times height words.
    if (v.plugView->getSize(&size) != kResultOk || size.getWidth() <= 0 || size.getHeight() <= 0 ||
        size.getWidth() > 4096 || size.getHeight() > 4096) {
        error = "the editor gave no usable size";
        return nullptr;
    }
    if (v.plugView->queryInterface(IOffscreenPlugView::iid,
                                   reinterpret_cast<void**>(&v.offscreen)) != kResultOk ||
        !v.offscreen) {
        // Cleared so the View destructor does not release a pointer the failed query may have
        // left.
        v.offscreen = nullptr;
        error = "the editor cannot draw without a window (no IOffscreenPlugView)";
        return nullptr;
    }
    if (v.offscreen->attachedOffscreen() != kResultOk) {
        error = "the editor could not be opened off-screen";
        return nullptr;
    }
    v.attached = true;
    IOffscreenPlugView* offscreen = v.offscreen;
    if (!session.followEditor([offscreen](uint32_t ms) { offscreen->advanceOffscreen(ms); })) {
        error = "the plug-in did not send its display (Processor:openGUI)";
        return nullptr;
    }
    canvas->pictureWidth = size.getWidth();
    canvas->pictureHeight = size.getHeight();
    canvas->current.assign(size_t(canvas->pictureWidth) * size_t(canvas->pictureHeight), 0);
    canvas->scratch = canvas->current;
    return canvas;
}

EditorCanvas::~EditorCanvas() = default;

bool EditorCanvas::read() {
    if (view->offscreen->readOffscreenPixels(scratch.data(), pictureWidth, pictureHeight,
                                             pictureWidth) != kResultOk)
        return !readBefore && (readBefore = true);
    const bool changed = !readBefore || scratch != current;
    readBefore = true;
    // Swapping avoids a copy; scratch then holds the older picture, which the next read
    // overwrites.
    if (changed)
        current.swap(scratch);
    return changed;
}

} // namespace lumipane::play
