#pragma once
// A PNG image with alpha, loaded by file name from the module's resource folder. A file
// of the same name with "@2x" before the extension ("charset@2x.png"), twice as wide and
// high, is the same image drawn for screens of twice the pixel density; it is read the
// first time the bitmap is drawn at a scale factor above 1.

#include "BaseObject.h"
#include "GuiTypes.h"

#include <memory>
#include <string>

namespace lumigui {

// Decoded pixels owned by the platform's drawing back end.
struct PlatformBitmap;
// A decoded file, shared by every bitmap of that file.
struct LoadedImage;

class CBitmap : public CBaseObject {
  public:
    // Loads `name` from the resource folder; a missing or bad file gives an empty bitmap.
    explicit CBitmap(const char* name);
    static CBitmap* fromFile(const std::string& path);

    bool isLoaded() const { return image != nullptr; }
    double getWidth() const;
    double getHeight() const;
    const PlatformBitmap* platformBitmap() const;
    // The pixels best suited to drawing at `scale` device pixels per unit, and how many
    // pixels per unit they hold (1 or 2) in `pixelsPerUnit`; null when not loaded.
    const PlatformBitmap* platformBitmap(double scale, double& pixelsPerUnit) const;

  private:
    CBitmap() = default;
    std::shared_ptr<const LoadedImage> image;
};

// Folder that bitmap names are resolved in; ends with '/'. By default the
// "Contents/Resources/" folder of the bundle that holds this code.
std::string resourceDirectory();
void setResourceDirectory(std::string folder);
// The bundle's resource folder for a module at `modulePath`
// (".../X.vst3/Contents/<arch>/X.so" gives ".../X.vst3/Contents/Resources/"),
// or the module's own folder when it does not sit in a bundle.
std::string resourceDirectoryForModule(const std::string& modulePath);
// The file name of the double-density twin of `path` ("a/b.png" gives "a/b@2x.png").
std::string doubleDensityName(const std::string& path);

} // namespace lumigui
