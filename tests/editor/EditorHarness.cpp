/*
 * Builds one plug-in instance from the module factory and opens its editor without a window, so
 * that tests drive its timer and painting by hand. The constructor installs the editor factory
 * before createView, because the controller makes the editor through it. The destructor undoes the
 * set-up in reverse order: it closes the editor, drops the view, drops the plug-in and clears the
 * factory last.
 */
#include "EditorHarness.h"

#include <gtest/gtest.h>

#include "Bitmap.h"
#include "MainVSTController.h"
#include "ModuleEntry.h"
#include "PluginFactory.h"
#include "Timer.h"

using namespace Steinberg;

namespace lumipane::test {

void useBundleResources() {
    lumigui::setResourceDirectory(std::string(LUMIPANE_BUNDLE_PATH) + "/Contents/Resources/");
}

EditorHarness::EditorHarness() {
    useBundleResources();
    MainVSTController::setEditorFactory(&createEditorView);
    // Wrapping the factory in owned lets the IPtr adopt the reference that createModuleFactory
    // returns without adding another one.
    factory = owned(static_cast<IPluginFactory*>(vst::createModuleFactory()));
    pluginHarness = std::make_unique<PluginHarness>(factory.get());
    IPlugView* view = pluginHarness->controller()->createView("editor");
    // On failure editorView stays null; the destructor copes with that, but the accessors and tick
    // must not be used.
    if (!view) {
        ADD_FAILURE() << "the controller made no editor";
        return;
    }
    editorView = static_cast<MainVSTGUIEditor*>(view);
    // Opened without a window: the off-screen driver stands in for one.
    EXPECT_TRUE(editorView->open(nullptr, lumigui::PlatformType::kDefaultNative));
    offscreen = std::make_unique<lumigui::OffscreenDriver>(editorView->getFrame());
    // One full paint up front means later idle calls report only what changed since.
    offscreen->renderAll();
}

EditorHarness::~EditorHarness() {
    // The editor is closed before its reference is dropped, and the plug-in goes before the
    // factory is cleared.
    closeEditor();
    if (editorView)
        editorView->release();
    pluginHarness.reset();
    MainVSTController::setEditorFactory(nullptr);
}

void EditorHarness::tick() {
    editorView->notify(nullptr, lumigui::CVSTGUITimer::kMsgTimer);
    offscreen->idle();
}

void EditorHarness::closeEditor() {
    // Returns early when there is no editor or it has no frame, so a second call, such as the
    // destructor's after a test closed the editor, does nothing.
    if (!editorView || !editorView->getFrame())
        return;
    // The driver was built on the editor's frame, so it goes before removed().
    offscreen.reset();
    // What the editor base does when the host removes the view.
    editorView->removed();
}

} // namespace lumipane::test
