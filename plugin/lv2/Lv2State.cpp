/*
 * Saves and restores the instance as one chunk under the plugin's state key. Save asks the core
 * for its record and hands those bytes to the host's store function. Restore fetches the same key,
 * checks that its type is a chunk, and passes it to the core.
 */
#include "Lv2State.h"

#include "Lv2Instance.h"

namespace lumipane::lv2 {

namespace {

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store,
                      LV2_State_Handle storeHandle, uint32_t, const LV2_Feature* const*) {
    auto& instance = *static_cast<Lv2Instance*>(handle);
    SavedState state;
    // If the core cannot produce its record, nothing is stored and the host gets an unknown error.
    if (!instance.core.save(state))
        return LV2_STATE_ERR_UNKNOWN;
    // The flags mark the bytes as plain data that hold no pointers or machine-specific values, so
    // the host may copy them and move them between systems.
    return store(storeHandle, instance.stateKeyUrid, state.data(), state.size(), instance.chunkUrid,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle retrieveHandle, uint32_t, const LV2_Feature* const*) {
    auto& instance = *static_cast<Lv2Instance*>(handle);
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* data = retrieve(retrieveHandle, instance.stateKeyUrid, &size, &type, &flags);
    // A missing key or a value of another type returns before SavedState is built, so the engine
    // stays untouched.
    if (!data)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != instance.chunkUrid)
        return LV2_STATE_ERR_BAD_TYPE;
    // Taken before the engine is locked; a chunk of the wrong length or a
    // refused record leaves the engine as it was.
    SavedState state;
    if (!state.takeChunk(static_cast<const uint8_t*>(data), size) || !instance.core.restore(state))
        return LV2_STATE_ERR_UNKNOWN;
    return LV2_STATE_SUCCESS;
}

} // namespace

const LV2_State_Interface kStateInterface = {save, restore};

} // namespace lumipane::lv2
