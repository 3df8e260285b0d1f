#include "ModuleLoader.h"

#include <filesystem>
#include <system_error>

#include "SharedLibrary.h"

namespace lumipane::vsthost {
namespace {

bool isDirectory(const std::string& path) {
    std::error_code error;
    const auto* start = reinterpret_cast<const char8_t*>(path.data());
    return std::filesystem::is_directory(std::u8string_view(start, path.size()), error);
}

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

} // namespace

std::string moduleBinaryPath(const std::string& path) {
    std::string bundle = path;
    while (bundle.size() > 1 && isSeparator(bundle.back()))
        bundle.pop_back();
    if (!isDirectory(bundle))
        return path;
    std::size_t nameStart = bundle.size();
    while (nameStart > 0 && !isSeparator(bundle[nameStart - 1]))
        --nameStart;
    std::string stem = bundle.substr(nameStart);
    if (const auto dot = stem.rfind(".vst3"); dot != std::string::npos && dot + 5 == stem.size())
        stem.resize(dot);
    return bundle + "/Contents/" + kBundleArchitectureFolder + "/" + stem + kBundleBinarySuffix;
}

std::unique_ptr<LoadedModule> LoadedModule::load(const std::string& path, std::string& error) {
    std::unique_ptr<LoadedModule> module(new LoadedModule);
    module->binary = moduleBinaryPath(path);
    module->library = openSharedLibrary(module->binary, error);
    if (!module->library)
        return nullptr;
    auto getFactory = reinterpret_cast<GetFactoryProc>(module->symbol("GetPluginFactory"));
    if (!getFactory) {
        error = "module lacks GetPluginFactory";
        return nullptr;
    }
    if (!enterModule(module->library, error))
        return nullptr;
    module->entered = true;
    module->pluginFactory = getFactory();
    if (!module->pluginFactory) {
        error = "GetPluginFactory returned no factory";
        return nullptr;
    }
    return module;
}

void* LoadedModule::symbol(const char* name) const {
    return sharedLibrarySymbol(library, name);
}

LoadedModule::~LoadedModule() {
    if (pluginFactory)
        pluginFactory->release();
    if (entered)
        exitModule(library);
    closeSharedLibrary(library);
}

} // namespace lumipane::vsthost
