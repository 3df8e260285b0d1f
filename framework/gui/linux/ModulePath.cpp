/*
 * Reports the file path of the loaded binary that holds this code.
 */
#include "ModulePath.h"

#include <dlfcn.h>

namespace lumigui {

std::string thisModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&thisModulePath), &info) && info.dli_fname)
        return info.dli_fname;
    // Empty when dladdr finds no module or name.
    return {};
}

} // namespace lumigui
