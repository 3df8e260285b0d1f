#pragma once
// A host's parameter change list for one block: one queue per parameter ID,
// each with its points in order. Storage is reserved up front.

#include <vector>

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace lumipane::vsthost {

class ParamValueQueue : public Steinberg::FObject, public Steinberg::Vst::IParamValueQueue {
  public:
    explicit ParamValueQueue(int maxPoints);
    void reset(Steinberg::Vst::ParamID id);

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override;
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset,
                                           Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    OBJ_METHODS(ParamValueQueue, Steinberg::FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IParamValueQueue)
    END_DEFINE_INTERFACES(Steinberg::FObject)
    REFCOUNT_METHODS(Steinberg::FObject)

  private:
    struct Point {
        Steinberg::int32 offset;
        Steinberg::Vst::ParamValue value;
    };
    Steinberg::Vst::ParamID id = 0;
    std::vector<Point> points;
    size_t maxPoints;
};

class ParameterChanges : public Steinberg::FObject, public Steinberg::Vst::IParameterChanges {
  public:
    explicit ParameterChanges(int maxParameters = 128, int maxPointsPerParameter = 16);
    ~ParameterChanges() override;

    void clear();
    // Adds one point to the queue of `id` (creating the queue, in order of first use).
    bool add(Steinberg::Vst::ParamID id, double value, int sampleOffset = 0);

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    OBJ_METHODS(ParameterChanges, Steinberg::FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IParameterChanges)
    END_DEFINE_INTERFACES(Steinberg::FObject)
    REFCOUNT_METHODS(Steinberg::FObject)

  private:
    std::vector<ParamValueQueue*> queues; // all allocated up front, first `used` in use
    int used = 0;
};

} // namespace lumipane::vsthost
