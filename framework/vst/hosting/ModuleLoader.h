#pragma once
// Loads a VST 3 module the way a host of this platform does: open the binary
// inside the bundle, make the platform's entry call (Linux: ModuleEntry with
// the handle; Windows: InitDll), take the factory from GetPluginFactory.
// Unloading releases the factory, makes the exit call (ModuleExit or ExitDll)
// and closes the library.

#include <memory>
#include <string>

#include "pluginterfaces/base/ipluginbase.h"

namespace lumipane::vsthost {

class LoadedModule {
  public:
    // `path` (UTF-8) is a bundle folder ("X.vst3", binary at
    // Contents/x86_64-linux/X.so or Contents/x86_64-win/X.vst3) or the binary itself. Returns null
    // and fills `error` on failure.
    static std::unique_ptr<LoadedModule> load(const std::string& path, std::string& error);

    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // The factory taken at load time; valid until the module is destroyed.
    Steinberg::IPluginFactory* factory() const { return pluginFactory; }
    // An exported symbol of the module, or null.
    void* symbol(const char* name) const;
    const std::string& binaryPath() const { return binary; }

  private:
    LoadedModule() = default;
    void* library = nullptr;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
    bool entered = false;
    std::string binary;
};

// Binary path inside a bundle folder, or the path itself when it is no bundle.
std::string moduleBinaryPath(const std::string& path);

} // namespace lumipane::vsthost
