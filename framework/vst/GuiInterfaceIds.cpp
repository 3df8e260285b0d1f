// Interface IDs of the plug-in view interfaces, which no compiled SDK source
// of the package defines, and of our own view extension. Every other interface ID
// comes from the SDK.

#include "IOffscreenPlugView.h"
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace Steinberg {

DEF_CLASS_IID(IPlugView)
DEF_CLASS_IID(IPlugFrame)
DEF_CLASS_IID(IPlugViewContentScaleSupport)
DEF_CLASS_IID(IOffscreenPlugView)

} // namespace Steinberg

#if SMTG_OS_LINUX
namespace Steinberg::Linux {

DEF_CLASS_IID(IEventHandler)
DEF_CLASS_IID(ITimerHandler)
DEF_CLASS_IID(IRunLoop)

} // namespace Steinberg::Linux
#endif
