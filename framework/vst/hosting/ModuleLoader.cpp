#include "ModuleLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace lumipane::vsthost {
namespace {

bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string moduleBinaryPath(const std::string& path) {
    std::string bundle = path;
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    if (!isDirectory(bundle))
        return path;
    std::string stem = bundle.substr(bundle.find_last_of('/') + 1);
    if (const auto dot = stem.rfind(".vst3"); dot != std::string::npos && dot + 5 == stem.size())
        stem.resize(dot);
    return bundle + "/Contents/x86_64-linux/" + stem + ".so";
}

std::unique_ptr<LoadedModule> LoadedModule::load(const std::string& path, std::string& error) {
    std::unique_ptr<LoadedModule> module(new LoadedModule);
    module->binary = moduleBinaryPath(path);
    module->library = dlopen(module->binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module->library) {
        const char* reason = dlerror();
        error = reason ? reason : "cannot open " + module->binary;
        return nullptr;
    }
    using EntryProc = bool (*)(void*);
    auto entry = reinterpret_cast<EntryProc>(module->symbol("ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactoryProc>(module->symbol("GetPluginFactory"));
    if (!entry || !getFactory) {
        error = "module lacks ModuleEntry or GetPluginFactory";
        return nullptr;
    }
    if (!entry(module->library)) {
        error = "ModuleEntry failed";
        return nullptr;
    }
    module->entered = true;
    module->pluginFactory = getFactory();
    if (!module->pluginFactory) {
        error = "GetPluginFactory returned no factory";
        return nullptr;
    }
    return module;
}

void* LoadedModule::symbol(const char* name) const {
    return library ? dlsym(library, name) : nullptr;
}

LoadedModule::~LoadedModule() {
    if (pluginFactory)
        pluginFactory->release();
    if (entered) {
        using ExitProc = bool (*)();
        if (auto exitProc = reinterpret_cast<ExitProc>(symbol("ModuleExit")))
            exitProc();
    }
    if (library)
        dlclose(library);
}

} // namespace lumipane::vsthost
