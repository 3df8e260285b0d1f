// The LV2 UI's entry point: an X11 UI embedded in the host's window (ui:parent),
// reaching the DSP instance's engine through instance access, telling the host
// its size (ui:resize) and turned by the host's idle calls.

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "Bitmap.h"
#include "EditorWindow.h"
#include "Lv2Instance.h"
#include "Lv2Uris.h"

namespace lumipane::lv2 {
namespace {

const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features && features[i]; ++i) {
        if (features[i]->URI && std::strcmp(features[i]->URI, uri) == 0)
            return features[i]->data;
    }
    return nullptr;
}

// The host's ui:scaleFactor among its options; 1 when it gives none (or one
// the editor can't use, which it refuses).
float hostScale(const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options));
    if (!map || !map->map || !options)
        return 1.0f;
    const LV2_URID scaleKey = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
    for (const LV2_Options_Option* o = options; o->key != 0 || o->value; ++o) {
        if (o->key == scaleKey && o->type == floatType && o->size == sizeof(float) && o->value) {
            float scale = 1.0f;
            std::memcpy(&scale, o->value, sizeof(scale));
            return scale;
        }
    }
    return 1.0f;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                         LV2UI_Write_Function, LV2UI_Controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) {
    if (!pluginUri || std::strcmp(pluginUri, kPluginUri) != 0 || !widget)
        return nullptr;
    auto* instance = static_cast<Lv2Instance*>(
        const_cast<void*>(feature(features, LV2_INSTANCE_ACCESS_URI)));
    const uintptr_t parent = reinterpret_cast<uintptr_t>(feature(features, LV2_UI__parent));
    if (!instance || !parent)
        return nullptr;
    // Nothing thrown may reach the host: no UI is made instead.
    try {
        // The editor's bitmaps are in the bundle, beside the binaries.
        if (bundlePath && *bundlePath)
            lumigui::setResourceDirectory(std::string(bundlePath) + "/Resources");
        const auto* resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize));
        std::unique_ptr<EditorWindow> window =
            EditorWindow::open(instance->engine, parent, hostScale(features), resize);
        if (!window)
            return nullptr;
        *widget = reinterpret_cast<LV2UI_Widget>(window->window());
        return window.release();
    } catch (...) {
        return nullptr;
    }
}

void cleanup(LV2UI_Handle handle) {
    delete static_cast<EditorWindow*>(handle);
}

int idle(LV2UI_Handle handle) {
    try {
        static_cast<EditorWindow*>(handle)->idle();
    } catch (...) {
    }
    return 0;
}

const LV2UI_Idle_Interface idleInterface = {idle};

const void* extensionData(const char* uri) {
    if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    return nullptr;
}

const LV2UI_Descriptor descriptor = {kUiUri, instantiate, cleanup, nullptr, extensionData};

} // namespace
} // namespace lumipane::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor*
lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &lumipane::lv2::descriptor : nullptr;
}
