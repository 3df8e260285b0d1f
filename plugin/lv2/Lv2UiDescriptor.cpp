// The LV2 UI's entry point: an X11 UI embedded in the host's window (ui:parent),
// reaching the DSP instance's engine through instance access, telling the host
// its size (ui:resize), turned by the host's idle calls, and drawn at the
// host's ui:scaleFactor (given at instantiation or later through the options
// interface).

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

// What the host's options are read with: the URIDs of ui:scaleFactor and its
// type, 0 without a URID map.
struct OptionKeys {
    LV2_URID scaleFactor = 0;
    LV2_URID floatType = 0;
};

// One UI: its window and the keys of the options the host may set later.
struct Ui {
    std::unique_ptr<EditorWindow> window;
    OptionKeys keys;
};

OptionKeys optionKeys(const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
    if (!map || !map->map)
        return {};
    return {map->map(map->handle, LV2_UI__scaleFactor), map->map(map->handle, LV2_ATOM__Float)};
}

// The ui:scaleFactor among `options` (a list ended by a zero key and value);
// false when there is none.
bool findScale(const LV2_Options_Option* options, const OptionKeys& keys, float& scale) {
    if (!options || keys.scaleFactor == 0)
        return false;
    for (const LV2_Options_Option* o = options; o->key != 0 || o->value; ++o) {
        if (o->key == keys.scaleFactor && o->type == keys.floatType && o->size == sizeof(float) &&
            o->value) {
            std::memcpy(&scale, o->value, sizeof(scale));
            return true;
        }
    }
    return false;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                         LV2UI_Write_Function, LV2UI_Controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) {
    if (!pluginUri || std::strcmp(pluginUri, kPluginUri) != 0 || !widget)
        return nullptr;
    auto* instance =
        static_cast<Lv2Instance*>(const_cast<void*>(feature(features, LV2_INSTANCE_ACCESS_URI)));
    const uintptr_t parent = reinterpret_cast<uintptr_t>(feature(features, LV2_UI__parent));
    if (!instance || !parent)
        return nullptr;
    // Nothing thrown may reach the host: no UI is made instead.
    try {
        // The editor's bitmaps are in the bundle, beside the binaries.
        if (bundlePath && *bundlePath)
            lumigui::setResourceDirectory(std::string(bundlePath) + "/Resources");
        const auto* resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize));
        auto ui = std::make_unique<Ui>();
        ui->keys = optionKeys(features);
        // A scale the editor can't take is refused by it: the window opens at 1.
        float scale = 1.0f;
        findScale(static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options)),
                  ui->keys, scale);
        ui->window = EditorWindow::open(*instance, parent, scale, resize);
        if (!ui->window)
            return nullptr;
        *widget = reinterpret_cast<LV2UI_Widget>(ui->window->window());
        return ui.release();
    } catch (...) {
        return nullptr;
    }
}

void cleanup(LV2UI_Handle handle) {
    delete static_cast<Ui*>(handle);
}

int idle(LV2UI_Handle handle) {
    try {
        static_cast<Ui*>(handle)->window->idle();
    } catch (...) {
    }
    return 0;
}

// The options interface: the host changes the scale of an open UI.
uint32_t getOptions(LV2_Handle, LV2_Options_Option*) {
    return LV2_OPTIONS_ERR_UNKNOWN;
}

uint32_t setOptions(LV2_Handle handle, const LV2_Options_Option* options) {
    Ui& ui = *static_cast<Ui*>(handle);
    float scale = 1.0f;
    if (!findScale(options, ui.keys, scale))
        return LV2_OPTIONS_ERR_UNKNOWN;
    try {
        return ui.window->setScale(scale) ? LV2_OPTIONS_SUCCESS : LV2_OPTIONS_ERR_BAD_VALUE;
    } catch (...) {
        return LV2_OPTIONS_ERR_BAD_VALUE;
    }
}

const LV2UI_Idle_Interface idleInterface = {idle};
const LV2_Options_Interface optionsInterface = {getOptions, setOptions};

const void* extensionData(const char* uri) {
    if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (uri && std::strcmp(uri, LV2_OPTIONS__interface) == 0)
        return &optionsInterface;
    return nullptr;
}

const LV2UI_Descriptor descriptor = {kUiUri, instantiate, cleanup, nullptr, extensionData};

} // namespace
} // namespace lumipane::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &lumipane::lv2::descriptor : nullptr;
}
