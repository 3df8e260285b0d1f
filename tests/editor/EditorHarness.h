#pragma once
// One plug-in instance made in this process, with its editor opened off-screen: the
// controller creates the editor through createView as a host asks for it, the editor's
// frame is drawn into an image, and timer ticks are driven by hand.

#include <memory>

#include "ContDisplay.h"
#include "MainVSTGUIEditor.h"
#include "OffscreenDriver.h"
#include "PluginHarness.h"

namespace lumipane::test {

class EditorHarness {
  public:
    EditorHarness();
    ~EditorHarness();
    EditorHarness(const EditorHarness&) = delete;
    EditorHarness& operator=(const EditorHarness&) = delete;

    PluginHarness& plugin() { return *pluginHarness; }
    MainVSTGUIEditor& editor() { return *editorView; }
    MainVSTGUIEditor::ContDisplay& display() { return *editorView->getDisplay(); }
    lumigui::OffscreenDriver& driver() { return *offscreen; }
    DisplayEngine& engine() { return pluginHarness->engine(); }

    // One tick of the editor's timer: the processor captures a frame, the controller
    // has the editor draw it, then what changed is painted.
    void tick();
    // Paints everything (for pixel probes).
    void renderAll() { offscreen->renderAll(); }
    // Closes the editor as a host does when it removes the view.
    void closeEditor();
    // Disconnects, terminates and releases the plug-in while the editor stays open, as a
    // host that releases the component before the view does.
    void releasePlugin() { pluginHarness.reset(); }

  private:
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    std::unique_ptr<PluginHarness> pluginHarness;
    MainVSTGUIEditor* editorView = nullptr;
    std::unique_ptr<lumigui::OffscreenDriver> offscreen;
};

// The bundle's resource folder, where the editor's bitmaps are.
void useBundleResources();

} // namespace lumipane::test
