/*
 * Gives a plug-in one block's parameter changes from storage made up front: all queues are
 * allocated at construction and clear only resets the count in use. addParameterData returns the
 * queue already holding an ID or resets the next unused one to it; add goes through it and appends
 * a point. Example: add(5), add(7), add(5) leaves two queues, the one for 5 holding two points.
 */
#include "ParameterChanges.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::vsthost {

ParamValueQueue::ParamValueQueue(int maxPoints) : maxPoints(size_t(maxPoints)) {
    points.reserve(this->maxPoints);
}

void ParamValueQueue::reset(ParamID newId) {
    id = newId;
    // Clearing keeps the reserved capacity, so later points append without allocating.
    points.clear();
}

int32 PLUGIN_API ParamValueQueue::getPointCount() {
    return int32(points.size());
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
    if (index < 0 || index >= int32(points.size()))
        return kInvalidArgument;
    sampleOffset = points[size_t(index)].offset;
    value = points[size_t(index)].value;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
    if (points.size() >= maxPoints)
        return kOutOfMemory;
    index = int32(points.size());
    points.push_back({sampleOffset, value});
    return kResultOk;
}

ParameterChanges::ParameterChanges(int maxParameters, int maxPointsPerParameter) {
    for (int i = 0; i < maxParameters; ++i)
        queues.push_back(new ParamValueQueue(maxPointsPerParameter));
}

ParameterChanges::~ParameterChanges() {
    for (ParamValueQueue* queue : queues)
        queue->release();
}

void ParameterChanges::clear() {
    // Queues past the count keep their old IDs and points until addParameterData resets them on
    // reuse.
    used = 0;
}

bool ParameterChanges::add(ParamID id, double value, int sampleOffset) {
    int32 index = 0;
    IParamValueQueue* queue = addParameterData(id, index);
    int32 pointIndex = 0;
    return queue && queue->addPoint(sampleOffset, value, pointIndex) == kResultOk;
}

int32 PLUGIN_API ParameterChanges::getParameterCount() {
    return used;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= used)
        return nullptr;
    return queues[size_t(index)];
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index) {
    for (int32 i = 0; i < used; ++i) {
        if (queues[size_t(i)]->getParameterId() == id) {
            index = i;
            return queues[size_t(i)];
        }
    }
    // Every queue taken: null, which add reports as false.
    if (used >= int32(queues.size()))
        return nullptr;
    index = used;
    queues[size_t(used)]->reset(id);
    return queues[size_t(used++)];
}

} // namespace lumipane::vsthost
