// The Linux load-time entry: hosts call ModuleEntry with the dlopen handle
// right after loading and ModuleExit before closing.
#include "ModuleEntry.h"

#include <dlfcn.h>

using namespace lumipane::vst;

bool ModuleEntry(void* sharedLibraryHandle) {
    Dl_info info{};
    const bool found = dladdr(reinterpret_cast<void*>(&ModuleEntry), &info) != 0 && info.dli_fname;
    recordModuleLocation(sharedLibraryHandle, found ? info.dli_fname : "");
    return InitDll();
}

bool ModuleExit() {
    return ExitDll();
}
