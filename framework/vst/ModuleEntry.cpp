#include "ModuleEntry.h"

#include "ModulePaths.h"

#include <cstring>
#include <mutex>

using namespace Steinberg;

namespace lumipane::vst {
namespace {

constexpr int kMaxHooks = 8;

// Plain arrays so that registration from static objects of other files works
// whatever the order of static initialisation.
struct HookList {
    ModuleHook hooks[kMaxHooks];
    int count;
};
HookList initializers;
HookList terminators;

std::mutex& moduleMutex() {
    static std::mutex mutex;
    return mutex;
}
int32 moduleRefCount = 0;
PluginFactory* moduleFactory = nullptr;
void* handle = nullptr;
char folder[4096];

bool addHook(HookList& list, ModuleHook hook) {
    if (!hook || list.count >= kMaxHooks)
        return false;
    list.hooks[list.count++] = hook;
    return true;
}

bool runHooks(const HookList& list) {
    bool ok = true;
    for (int i = 0; i < list.count; ++i)
        ok = list.hooks[i]() && ok;
    return ok;
}

} // namespace

bool addModuleInitializer(ModuleHook hook) {
    return addHook(initializers, hook);
}
bool addModuleTerminator(ModuleHook hook) {
    return addHook(terminators, hook);
}

void* moduleHandle() {
    return handle;
}
const char* moduleFolder() {
    return folder;
}

void recordModuleLocation(void* sharedLibraryHandle, std::string_view binaryPath) {
    std::lock_guard lock(moduleMutex());
    if (moduleRefCount != 0)
        return;
    handle = sharedLibraryHandle;
    // A folder that does not fit is unknown rather than cut to a wrong one.
    const std::string parent = folderOfBinary(binaryPath);
    const std::size_t length = parent.size() < sizeof(folder) ? parent.size() : 0;
    std::memcpy(folder, parent.data(), length);
    folder[length] = '\0';
}

void forgetModuleFactory(const PluginFactory* factory) {
    // The factory's last release may come from any thread the host likes.
    std::lock_guard lock(moduleMutex());
    if (moduleFactory == factory)
        moduleFactory = nullptr;
}

} // namespace lumipane::vst

using namespace lumipane::vst;

bool InitDll() {
    std::lock_guard lock(moduleMutex());
    if (++moduleRefCount == 1)
        return runHooks(initializers);
    return true;
}

bool ExitDll() {
    std::lock_guard lock(moduleMutex());
    // An unbalanced call is refused without driving the count negative, so a
    // later InitDll still runs the initialisers.
    if (moduleRefCount <= 0)
        return false;
    if (--moduleRefCount == 0)
        runHooks(terminators);
    return true;
}

IPluginFactory* PLUGIN_API GetPluginFactory() {
    std::unique_lock lock(moduleMutex());
    // A factory whose count already reached zero is being destroyed on another
    // thread (which then waits here to forget it): it is replaced, never revived.
    if (moduleFactory && moduleFactory->addRefIfAlive())
        return moduleFactory;
    lock.unlock();
    PluginFactory* created = nullptr;
    try {
        created = createModuleFactory();
    } catch (...) {
        return nullptr;
    }
    if (!created)
        return nullptr;
    lock.lock();
    if (moduleFactory && moduleFactory->addRefIfAlive()) { // another thread won the race
        PluginFactory* winner = moduleFactory;
        lock.unlock();
        created->release();
        return winner;
    }
    moduleFactory = created;
    return moduleFactory;
}
