#pragma once
// Entry points of a plug-in module and the module-wide state behind them:
// the InitDll/ExitDll reference count with the module's initialisers and
// terminators, the one factory object handed out by GetPluginFactory, and the
// module handle and folder recorded by ModuleEntry.
//
// The plug-in supplies createModuleFactory; everything else is generic.

#include <string_view>

#include "PluginFactory.h"

namespace lumipane::vst {

// Defined by the plug-in: builds the factory (one reference) with its classes.
PluginFactory* createModuleFactory();

using ModuleHook = bool (*)();

// Registers a hook run by the first InitDll (initialisers, whose results
// InitDll returns) or by the ExitDll that brings the count back to 0
// (terminators). Meant for static registration objects; at most eight each.
bool addModuleInitializer(ModuleHook hook);
bool addModuleTerminator(ModuleHook hook);

struct ModuleInitializer {
    explicit ModuleInitializer(ModuleHook hook) { addModuleInitializer(hook); }
};
struct ModuleTerminator {
    explicit ModuleTerminator(ModuleHook hook) { addModuleTerminator(hook); }
};

// Handle recorded at load time (null before), and the folder holding the
// module's binary as UTF-8 ("" when unknown).
void* moduleHandle();
const char* moduleFolder();

// Called by the platform's load-time entry (ModuleEntry on Linux, DllMain on
// Windows) with the module's handle and the UTF-8 path of its binary; ignored
// while the module is initialised.
void recordModuleLocation(void* sharedLibraryHandle, std::string_view binaryPath);

// Called by the factory's destructor so that a later GetPluginFactory builds
// a new factory instead of handing out a released one.
void forgetModuleFactory(const PluginFactory* factory);

} // namespace lumipane::vst

extern "C" {
SMTG_EXPORT_SYMBOL bool InitDll();
SMTG_EXPORT_SYMBOL bool ExitDll();
SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();
#ifndef _WIN32
// Linux hosts call these around InitDll/ExitDll's work; Windows hosts call
// InitDll and ExitDll themselves, after DllMain has recorded the module.
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle);
SMTG_EXPORT_SYMBOL bool ModuleExit();
#endif
}
