/*
 * Implements the shared-library calls with dlopen and dlsym, plus the Linux entry and exit calls;
 * ModuleEntry receives the library handle.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

namespace lumipane::vsthost {

const char* const kBundleArchitectureFolder = "x86_64-linux";
const char* const kBundleBinarySuffix = ".so";

void* openSharedLibrary(const std::string& path, std::string& error) {
    // RTLD_NOW resolves every symbol at load, so a missing import fails here rather than mid-call;
    // RTLD_LOCAL keeps the module's symbols from other libraries.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        error = reason ? reason : "cannot open " + path;
    }
    return library;
}

void* sharedLibrarySymbol(void* library, const char* name) {
    return library ? dlsym(library, name) : nullptr;
}

void closeSharedLibrary(void* library) {
    if (library)
        dlclose(library);
}

bool enterModule(void* library, std::string& error) {
    using EntryProc = bool (*)(void*);
    auto entry = reinterpret_cast<EntryProc>(sharedLibrarySymbol(library, "ModuleEntry"));
    if (!entry) {
        error = "module lacks ModuleEntry";
        return false;
    }
    if (!entry(library)) {
        error = "ModuleEntry failed";
        return false;
    }
    return true;
}

void exitModule(void* library) {
    using ExitProc = bool (*)();
    // A missing ModuleExit is skipped silently, and its result is ignored.
    if (auto exitProc = reinterpret_cast<ExitProc>(sharedLibrarySymbol(library, "ModuleExit")))
        exitProc();
}

} // namespace lumipane::vsthost
