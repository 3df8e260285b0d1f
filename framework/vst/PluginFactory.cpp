/*
 * Implements the module's class factory as a list of registered classes with one atomic reference
 * count. registerClass appends to the list, and the info calls index into it through findClass.
 * createInstance searches the list by class ID and calls the stored create function with its
 * context. The last release deletes the factory, and its destructor tells ModuleEntry to drop its
 * pointer so that GetPluginFactory builds a new factory.
 */
#include "PluginFactory.h"

#include <cstring>
#include <new>

#include "ModuleEntry.h"

using namespace Steinberg;

namespace lumipane::vst {

PluginFactory::PluginFactory(const PFactoryInfo& info) : factoryInfo(info) {}

PluginFactory::~PluginFactory() {
    // Takes the module mutex, so a GetPluginFactory that holds it finishes first. Meanwhile
    // addRefIfAlive refuses this factory because its count is already 0.
    forgetModuleFactory(this);
}

bool PluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context) {
    if (!create)
        return false;
    // Duplicate class IDs are kept, and createInstance uses the first match.
    classes.push_back({info, create, context});
    return true;
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    // IPluginFactory3 extends IPluginFactory2, which extends IPluginFactory and FUnknown, so one
    // IPluginFactory3 pointer serves all four IIDs.
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid)) {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef() {
    // The count starts at 1 in the header, which is the creator's reference.
    return ++refCount;
}

bool PluginFactory::addRefIfAlive() {
    uint32 count = refCount.load(std::memory_order_relaxed);
    // On failure, compare_exchange_weak reloads count, so the loop retries with the current value
    // and gives up only once it sees 0. A plain increment could lift a dying factory from 0 back
    // to 1.
    while (count > 0) {
        if (refCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel,
                                           std::memory_order_relaxed))
            return true;
    }
    return false;
}

uint32 PLUGIN_API PluginFactory::release() {
    // Only the caller whose decrement reaches 0 deletes the factory, and nothing may touch it
    // after that.
    const uint32 left = --refCount;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info)
        return kInvalidArgument;
    *info = factoryInfo;
    return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses() {
    return int32(classes.size());
}

const PluginFactory::ClassEntry* PluginFactory::findClass(int32 index) const {
    if (index < 0 || index >= int32(classes.size()))
        return nullptr;
    return &classes[size_t(index)];
}

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    const ClassEntry* entry = findClass(index);
    if (!info)
        return kInvalidArgument;
    if (!entry)
        return kInvalidArgument;
    *info = PClassInfo();
    std::memcpy(info->cid, entry->info.cid, sizeof(TUID));
    info->cardinality = entry->info.cardinality;
    std::memcpy(info->category, entry->info.category, sizeof(info->category));
    std::memcpy(info->name, entry->info.name, sizeof(info->name));
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    const ClassEntry* entry = findClass(index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = entry->info;
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    const ClassEntry* entry = findClass(index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = PClassInfoW();
    // fromAscii widens the stored ASCII info, and no separate UTF-16 text is kept.
    info->fromAscii(entry->info);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid)
        return kInvalidArgument;
    for (const ClassEntry& entry : classes) {
        // cid is read as 16 bytes, the size of a TUID.
        if (std::memcmp(entry.info.cid, cid, sizeof(TUID)) != 0)
            continue;
        // Creation may run out of memory; no exception may reach the host.
        FUnknown* instance = nullptr;
        try {
            instance = entry.create(entry.context);
        } catch (const std::bad_alloc&) {
            return kOutOfMemory;
        } catch (...) {
            return kInternalError;
        }
        // A null result from create is taken as a failure to allocate.
        if (!instance)
            return kOutOfMemory;
        const tresult result = instance->queryInterface(iid, obj);
        // create's own reference is dropped here. On success the caller holds the reference
        // queryInterface added; on failure this release frees the instance.
        instance->release();
        if (result != kResultOk) {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    // When no class has this ID, the answer is kNoInterface, the same as for an unanswered IID.
    return kNoInterface;
}

// The host context is ignored.
tresult PLUGIN_API PluginFactory::setHostContext(FUnknown*) {
    return kNotImplemented;
}

} // namespace lumipane::vst
