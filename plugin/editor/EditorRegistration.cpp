// Installs the editor's factory in the controller when the module is loaded.

#include "MainVSTController.h"
#include "MainVSTGUIEditor.h"

namespace {

const bool registered = [] {
    lumipane::MainVSTController::setEditorFactory(&lumipane::createEditorView);
    return true;
}();

} // namespace
