#include "MainVSTGUIEditor.h"

#include <cstring>
#include <string>

#include "Commands.h"
#include "EngineSnapshot.h"
#include "FileSelector.h"
#include "MessageIds.h"

using namespace Steinberg;
using namespace lumigui;

namespace lumipane {

void MainVSTGUIEditor::sendFileSelect(const char* path) {
    auto* controller = getController();
    if (!controller || !path)
        return;
    Vst::IMessage* message = controller->allocateMessage();
    if (!message)
        return;
    message->setMessageID(msg::kFileSelect);
    if (Vst::IAttributeList* attributes = message->getAttributes()) {
        attributes->setInt(msg::kTag, pendingFileTag);
        // The path's bytes with their terminating NUL.
        attributes->setBinary(msg::kPath, path, uint32(std::strlen(path) + 1));
    }
    controller->sendMessage(message);
    message->release();
}

void MainVSTGUIEditor::openFileDialog(int32_t fileTag) {
    // One dialog at a time: the file tag belongs to the selector that is open.
    if (runningSelector || !frame)
        return;
    pendingFileTag = 0;
    const bool import = fileTag == 0x1100 || fileTag == 0x1200;
    const bool exportFile =
        fileTag == 0x9100 || fileTag == 0x9200 || fileTag == kFileTagExportPageAndShow;
    if (!import && !exportFile)
        return;
    CNewFileSelector* selector = CNewFileSelector::create(
        frame, import ? CNewFileSelector::kSelectFile : CNewFileSelector::kSelectSaveFile);
    if (!selector)
        return;
    pendingFileTag = fileTag;
    if (import) {
        selector->setAllowMultiFileSelection(false);
        selector->setTitle("Import SysEx Message File");
    } else if (fileTag == kFileTagExportPageAndShow) {
        selector->setTitle("Export Page and Show Messages");
    } else {
        selector->setTitle("Export SysEx Message File");
    }
    const CFileExtension text("Text files(.txt)", "txt", "text/plain");
    const CFileExtension sysex("SysEx files(.syx)", "syx", "application/octet-stream");
    selector->addFileExtension(text);
    selector->addFileExtension(sysex);
    if (fileTag == kFileTagExportPageAndShow) {
        // Named for the page, as lines of hex text ready to join into an animation.
        EngineSnapshot snapshot;
        const int32_t page = readEngine(snapshot) ? snapshot.editPage : 0;
        selector->setDefaultExtension(text);
        selector->setDefaultSaveName(("page" + std::to_string(page + 1) + ".txt").c_str());
    } else {
        selector->setDefaultExtension(sysex);
        if (exportFile)
            selector->setDefaultSaveName("sytemexclusive.syx");
    }
    // Ends an entry in the text field before the dialog takes the keyboard.
    frame->setFocusView(nullptr);
    runningSelector = selector;
    if (!selector->run(this)) {
        runningSelector = nullptr;
        pendingFileTag = 0;
    }
    selector->forget();
}

} // namespace lumipane
