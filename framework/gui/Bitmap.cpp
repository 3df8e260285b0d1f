#include "Bitmap.h"

#include "CairoDrawContext.h"
#include "CairoResources.h"

#include <dlfcn.h>
#include <map>

namespace lumigui {
namespace {

std::string& resourceFolderOverride() {
    static std::string folder;
    return folder;
}

// Decoded images are shared by every bitmap of the same file while any of them lives
// (the glyph strip alone is used by dozens of cells).
std::shared_ptr<const PlatformBitmap> loadPng(const std::string& path) {
    static std::map<std::string, std::weak_ptr<const PlatformBitmap>> cache;
    if (auto it = cache.find(path); it != cache.end())
        if (auto alive = it->second.lock())
            return alive;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto pixels = std::make_shared<const PlatformBitmap>(surface, path);
    cache[path] = pixels;
    return pixels;
}

} // namespace

CBitmap::CBitmap(const char* name) {
    if (name && *name)
        pixels = loadPng(resourceDirectory() + name);
}

CBitmap* CBitmap::fromFile(const std::string& path) {
    auto* bitmap = new CBitmap();
    bitmap->pixels = loadPng(path);
    return bitmap;
}

const PlatformBitmap* CBitmap::platformBitmap(double scale, double& pixelsPerUnit) const {
    pixelsPerUnit = 1;
    if (!pixels)
        return nullptr;
    if (scale > 1)
        if (const PlatformBitmap* twin = pixels->doubleDensity()) {
            pixelsPerUnit = 2;
            return twin;
        }
    return pixels.get();
}

std::string doubleDensityName(const std::string& path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "@2x";
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}

const PlatformBitmap* PlatformBitmap::doubleDensity() const {
    if (!twinLookedFor) {
        twinLookedFor = true;
        if (!path.empty())
            if (auto candidate = loadPng(doubleDensityName(path)))
                if (cairo_image_surface_get_width(candidate->surface) ==
                        2 * cairo_image_surface_get_width(surface) &&
                    cairo_image_surface_get_height(candidate->surface) ==
                        2 * cairo_image_surface_get_height(surface))
                    twin = std::move(candidate);
    }
    return twin.get();
}

double CBitmap::getWidth() const {
    return pixels ? cairo_image_surface_get_width(pixels->surface) : 0;
}

double CBitmap::getHeight() const {
    return pixels ? cairo_image_surface_get_height(pixels->surface) : 0;
}

PlatformBitmap::~PlatformBitmap() {
    for (const Faded& copy : fadedCopies) {
        if (copy.image)
            pixman_image_unref(copy.image);
        if (copy.surface)
            cairo_surface_destroy(copy.surface);
    }
    if (image)
        pixman_image_unref(image);
    cairo_surface_destroy(surface);
}

const PlatformBitmap::Faded* PlatformBitmap::fadedCopy(float alpha) const {
    for (const Faded& copy : fadedCopies)
        if (copy.surface && copy.alpha == alpha)
            return &copy;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint_with_alpha(cr, alpha);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    Faded& slot = fadedCopies[nextCopy];
    nextCopy = (nextCopy + 1) % kFadedCopies;
    if (slot.image)
        pixman_image_unref(slot.image);
    if (slot.surface)
        cairo_surface_destroy(slot.surface);
    slot = {alpha, copy, pixmanImageOf(copy)};
    return &slot;
}

cairo_surface_t* PlatformBitmap::faded(float alpha) const {
    return fadedCopy(alpha)->surface;
}

pixman_image_t* PlatformBitmap::pixmanImage(float alpha) const {
    if (alpha < 1.0f)
        return fadedCopy(alpha)->image;
    if (!image)
        image = pixmanImageOf(surface);
    return image;
}

pixman_image_t* pixmanImageOf(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    pixman_format_code_t format;
    switch (cairo_image_surface_get_format(surface)) {
    case CAIRO_FORMAT_ARGB32:
        format = PIXMAN_a8r8g8b8;
        break;
    case CAIRO_FORMAT_RGB24:
        format = PIXMAN_x8r8g8b8;
        break;
    case CAIRO_FORMAT_A8:
        format = PIXMAN_a8;
        break;
    default:
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data)
        return nullptr;
    return pixman_image_create_bits(
        format, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
        reinterpret_cast<uint32_t*>(data), cairo_image_surface_get_stride(surface));
}

cairo_surface_t* cairoSurfaceOf(const CBitmap& bitmap) {
    const PlatformBitmap* p = bitmap.platformBitmap();
    return p ? p->surface : nullptr;
}

std::string resourceDirectoryForModule(const std::string& modulePath) {
    const auto slash = modulePath.rfind('/');
    if (slash == std::string::npos)
        return "./";
    const std::string folder = modulePath.substr(0, slash); // .../Contents/<arch>
    const auto archSlash = folder.rfind('/');
    if (archSlash != std::string::npos) {
        const std::string contents = folder.substr(0, archSlash);
        if (contents.size() >= 9 && contents.compare(contents.size() - 9, 9, "/Contents") == 0)
            return contents + "/Resources/";
    }
    return folder + "/";
}

std::string resourceDirectory() {
    if (!resourceFolderOverride().empty())
        return resourceFolderOverride();
    // The module that holds this code is the plug-in (or the program), wherever it lies.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&resourceDirectoryForModule), &info) && info.dli_fname)
        return resourceDirectoryForModule(info.dli_fname);
    return "./";
}

void setResourceDirectory(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    resourceFolderOverride() = std::move(folder);
}

} // namespace lumigui
