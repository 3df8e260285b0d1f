#pragma once
// A PNG image with alpha, loaded by file name from the module's resource folder.

#include "BaseObject.h"
#include "GuiTypes.h"

#include <memory>
#include <string>

namespace lumigui {

// Decoded pixels owned by the platform's drawing back end.
struct PlatformBitmap;

class CBitmap : public CBaseObject {
  public:
    // Loads `name` from the resource folder; a missing or bad file gives an empty bitmap.
    explicit CBitmap(const char* name);
    static CBitmap* fromFile(const std::string& path);

    bool isLoaded() const { return pixels != nullptr; }
    double getWidth() const;
    double getHeight() const;
    const PlatformBitmap* platformBitmap() const { return pixels.get(); }

  private:
    CBitmap() = default;
    std::shared_ptr<const PlatformBitmap> pixels;
};

// Folder that bitmap names are resolved in; ends with '/'. By default the
// "Contents/Resources/" folder of the bundle that holds this code.
std::string resourceDirectory();
void setResourceDirectory(std::string folder);
// The bundle's resource folder for a module at `modulePath`
// (".../X.vst3/Contents/<arch>/X.so" gives ".../X.vst3/Contents/Resources/"),
// or the module's own folder when it does not sit in a bundle.
std::string resourceDirectoryForModule(const std::string& modulePath);

} // namespace lumigui
