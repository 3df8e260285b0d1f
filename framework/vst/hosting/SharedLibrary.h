#pragma once
// The platform side of loading a plug-in module: opening the binary, finding
// its symbols, and the load-time calls the platform's hosts make (Linux:
// ModuleEntry/ModuleExit; Windows: InitDll/ExitDll).

#include <string>

namespace lumipane::vsthost {

// Folder under the bundle's Contents and the binary's extension for this platform.
extern const char* const kBundleArchitectureFolder;
extern const char* const kBundleBinarySuffix;

// `path` is UTF-8. Returns null and fills `error` on failure.
void* openSharedLibrary(const std::string& path, std::string& error);
void* sharedLibrarySymbol(void* library, const char* name);
void closeSharedLibrary(void* library);

// The entry call a host of this platform makes after loading; false (with
// `error` filled) when the module refuses.
bool enterModule(void* library, std::string& error);
void exitModule(void* library);

} // namespace lumipane::vsthost
