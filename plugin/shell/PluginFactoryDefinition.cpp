// The module's factory: vendor information and the two classes, processor
// first, as hosts list them.

#include "MainVSTController.h"
#include "MainVSTProcessor.h"
#include "ModuleEntry.h"
#include "PluginIds.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vsttypes.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::vst {

PluginFactory* createModuleFactory() {
    const PFactoryInfo info(kPluginVendor, "https://www.murelight.com/lumipane", "",
                            PFactoryInfo::kUnicode);
    auto* factory = new PluginFactory(info);

    TUID processorId;
    TUID controllerId;
    kProcessorUID.toTUID(processorId);
    kControllerUID.toTUID(controllerId);

    // The processor is not marked distributable: the editor reads the engine
    // through its address, so processor and controller must share a process.
    const PClassInfo2 processorClass(processorId, PClassInfo::kManyInstances, kVstAudioEffectClass,
                                     "LUMIPANE", 0, PlugType::kInstrument, "", kPluginVersion,
                                     kVstVersionString);
    const PClassInfo2 controllerClass(controllerId, PClassInfo::kManyInstances,
                                      kVstComponentControllerClass, "LUMIPANE Controller", 0, "",
                                      "", kPluginVersion, kVstVersionString);
    factory->registerClass(processorClass, &MainVSTProcessor::createInstance);
    factory->registerClass(controllerClass, &MainVSTController::createInstance);
    return factory;
}

} // namespace lumipane::vst
