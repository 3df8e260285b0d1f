#include "Lv2State.h"

#include <algorithm>
#include <cstring>

#include "EngineState.h"
#include "Lv2Instance.h"

namespace lumipane::lv2 {

namespace {

// One record in memory, so the engine is locked only while it is copied.
class RecordBuffer final : public StateStream {
  public:
    RecordBuffer() = default;
    RecordBuffer(const void* data, size_t count)
        : size(int32_t(std::min<size_t>(count, kStateSize))) {
        std::memcpy(record, data, size_t(size));
    }
    int32_t read(uint8_t* bytes, int32_t count) override {
        if (count < 0)
            return -1;
        const int32_t n = std::min(count, size - readPos);
        std::memcpy(bytes, record + readPos, size_t(n));
        readPos += n;
        return n;
    }
    int32_t write(const uint8_t* bytes, int32_t count) override {
        if (count < 0)
            return -1;
        const int32_t n = std::min(count, kStateSize - size);
        std::memcpy(record + size, bytes, size_t(n));
        size += n;
        return n;
    }
    const uint8_t* data() const { return record; }
    int32_t length() const { return size; }

  private:
    uint8_t record[kStateSize] = {};
    int32_t size = 0;
    int32_t readPos = 0;
};

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store,
                      LV2_State_Handle storeHandle, uint32_t, const LV2_Feature* const*) {
    auto& instance = *static_cast<Lv2Instance*>(handle);
    RecordBuffer buffer;
    StateResult result;
    {
        UiEngineLock lock(instance.engine);
        result = saveState(instance.engine, buffer);
    }
    if (result != StateResult::Ok)
        return LV2_STATE_ERR_UNKNOWN;
    return store(storeHandle, instance.stateKeyUrid, buffer.data(), size_t(buffer.length()),
                 instance.chunkUrid, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle retrieveHandle, uint32_t, const LV2_Feature* const*) {
    auto& instance = *static_cast<Lv2Instance*>(handle);
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* data = retrieve(retrieveHandle, instance.stateKeyUrid, &size, &type, &flags);
    if (!data)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != instance.chunkUrid)
        return LV2_STATE_ERR_BAD_TYPE;
    // Read before the engine is locked; a short or refused record leaves it as it was.
    RecordBuffer buffer(data, size);
    StateResult result;
    {
        UiEngineLock lock(instance.engine);
        result = loadState(instance.engine, buffer);
        // Input deferred before the restore would overwrite what it restored.
        if (result == StateResult::Ok)
            discardDeferredInput(instance.engine);
    }
    return result == StateResult::Ok ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
}

} // namespace

const LV2_State_Interface kStateInterface = {save, restore};

} // namespace lumipane::lv2
