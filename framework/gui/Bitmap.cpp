#include "Bitmap.h"

#include "ModulePath.h"
#include "PlatformBitmap.h"

#include <map>

namespace lumigui {

struct LoadedImage {
    std::shared_ptr<const PlatformBitmap> pixels;
    // The file it was read from; its double-density twin lies next to it.
    std::string path;
    // The twin, twice as wide and high, read on first use; null when there is none or
    // it does not have that size.
    const LoadedImage* doubleDensity() const;

  private:
    mutable std::shared_ptr<const LoadedImage> twin;
    mutable bool twinLookedFor = false;
};

namespace {

std::string& resourceFolderOverride() {
    static std::string folder;
    return folder;
}

// Decoded images are shared by every bitmap of the same file while any of them lives
// (the glyph strip alone is used by dozens of cells).
std::shared_ptr<const LoadedImage> loadPng(const std::string& path) {
    static std::map<std::string, std::weak_ptr<const LoadedImage>> cache;
    if (auto it = cache.find(path); it != cache.end())
        if (auto alive = it->second.lock())
            return alive;
    auto pixels = decodePngFile(path);
    if (!pixels)
        return nullptr;
    auto image = std::make_shared<LoadedImage>();
    image->pixels = std::move(pixels);
    image->path = path;
    cache[path] = image;
    return image;
}

} // namespace

const LoadedImage* LoadedImage::doubleDensity() const {
    if (!twinLookedFor) {
        twinLookedFor = true;
        if (!path.empty())
            if (auto candidate = loadPng(doubleDensityName(path)))
                if (bitmapPixelWidth(*candidate->pixels) == 2 * bitmapPixelWidth(*pixels) &&
                    bitmapPixelHeight(*candidate->pixels) == 2 * bitmapPixelHeight(*pixels))
                    twin = std::move(candidate);
    }
    return twin.get();
}

CBitmap::CBitmap(const char* name) {
    if (name && *name)
        image = loadPng(resourceDirectory() + name);
}

CBitmap* CBitmap::fromFile(const std::string& path) {
    auto* bitmap = new CBitmap();
    bitmap->image = loadPng(path);
    return bitmap;
}

const PlatformBitmap* CBitmap::platformBitmap() const {
    return image ? image->pixels.get() : nullptr;
}

const PlatformBitmap* CBitmap::platformBitmap(double scale, double& pixelsPerUnit) const {
    pixelsPerUnit = 1;
    if (!image)
        return nullptr;
    if (scale > 1)
        if (const LoadedImage* twin = image->doubleDensity()) {
            pixelsPerUnit = 2;
            return twin->pixels.get();
        }
    return image->pixels.get();
}

std::string doubleDensityName(const std::string& path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "@2x";
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}

double CBitmap::getWidth() const {
    return image ? bitmapPixelWidth(*image->pixels) : 0;
}

double CBitmap::getHeight() const {
    return image ? bitmapPixelHeight(*image->pixels) : 0;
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
    const std::string module = thisModulePath();
    return module.empty() ? "./" : resourceDirectoryForModule(module);
}

void setResourceDirectory(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    resourceFolderOverride() = std::move(folder);
}

} // namespace lumigui
