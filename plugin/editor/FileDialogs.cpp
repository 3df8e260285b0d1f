#include "MainVSTGUIEditor.h"

#include <cstring>
#include <string>

#include "Commands.h"
#include "DesktopAlert.h"
#include "EngineSnapshot.h"
#include "FileSelector.h"
#include "FontDesc.h"
#include "Frame.h"
#include "MessageIds.h"
#include "TextLabel.h"

using namespace Steinberg;
using namespace lumigui;

namespace lumipane {

namespace {

// What the user is told in the editor itself when the desktop has nothing to ask or
// tell with: a panel over the editor, gone at a click.
class EditorNotice : public CMultiLineTextLabel {
  public:
    EditorNotice() : CMultiLineTextLabel(CRect(40, 72, 440, 216)) {
        setLineLayout(LineLayout::wrap);
        // As high as its lines, over the dot area.
        setAutoHeight(true);
        auto font = SharedPointer<CFontDesc>::adopt(new CFontDesc("Arial", 13));
        setFont(font.get());
        setFontColor(CColor{0, 0, 0, 255});
        setBackColor(CColor{255, 255, 224, 255});
        setFrameColor(CColor{0, 0, 0, 255});
        setHoriAlign(kCenterText);
    }
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override {
        setVisible(false);
        return kMouseEventHandled;
    }
};

EditorNotice* findNotice(CFrame* frame) {
    for (int32_t i = 0; frame && i < frame->getNbViews(); ++i)
        if (auto* notice = dynamic_cast<EditorNotice*>(frame->getView(i)))
            return notice;
    return nullptr;
}

constexpr const char* kNoDialogText =
    "No file dialog could be opened: this desktop has no file chooser portal, "
    "zenity or kdialog. Install one of them (for example the zenity package) to "
    "import and export message files. (Click to close.)";

} // namespace

std::string MainVSTGUIEditor::getNotice() const {
    const EditorNotice* notice = findNotice(frame);
    return notice && notice->isVisible() ? notice->getText() : std::string();
}

void MainVSTGUIEditor::showNotice(const std::string& text) {
    if (!frame || closing)
        return;
    EditorNotice* notice = findNotice(frame);
    if (!notice) {
        notice = new EditorNotice;
        if (!frame->addView(notice))
            return;
    } else {
        // On top again, where a click reaches it first.
        frame->removeView(notice, false);
        frame->addView(notice);
    }
    notice->setText(text);
    notice->setVisible(true);
    notice->invalid();
}

void MainVSTGUIEditor::onFileDialogEnd(CBaseObject* sender) {
    auto* selector = static_cast<CNewFileSelector*>(sender);
    if (pendingFile && selector->getNumSelectedFiles() == 1) {
        sendFileSelect(selector->getSelectedFile(0));
        // An import replaces a message; an export changes nothing that is saved.
        if (isImport(*pendingFile))
            markProjectChanged();
    } else if (!selector->wasDialogShown())
        showNotice(kNoDialogText);
}

void MainVSTGUIEditor::onFileError(int32_t tag, const std::string& path,
                                   const std::string& reason) {
    // Another view of the instance may have asked for this export.
    if (!frame || closing || !pendingExport || tag != tagOf(*pendingExport) || path != exportPath)
        return;
    pendingExport.reset();
    exportPath.clear();
    std::string text = "The message file could not be written:\n" + path;
    if (!reason.empty())
        text += "\n(" + reason + ")";
    text += "\n\nA file that was already there is unchanged.";
    if (!showDesktopAlert({"Export SysEx Message File", text}, frame->getEventLoop()))
        showNotice(text + " (Click to close.)");
}

void MainVSTGUIEditor::sendFileSelect(const char* path) {
    auto* controller = getController();
    if (!controller || !path || !pendingFile)
        return;
    Vst::IMessage* message = controller->allocateMessage();
    if (!message)
        return;
    message->setMessageID(msg::kFileSelect);
    if (!isImport(*pendingFile)) {
        pendingExport = pendingFile;
        exportPath = path;
    }
    if (Vst::IAttributeList* attributes = message->getAttributes()) {
        attributes->setInt(msg::kTag, tagOf(*pendingFile));
        // The path's bytes with their terminating NUL.
        attributes->setBinary(msg::kPath, path, uint32(std::strlen(path) + 1));
    }
    controller->sendMessage(message);
    message->release();
}

void MainVSTGUIEditor::openFileDialog(FileAction action) {
    // One dialog at a time: the file action belongs to the selector that is open.
    if (runningSelector || !frame)
        return;
    pendingFile.reset();
    const bool import = isImport(action);
    CNewFileSelector* selector = CNewFileSelector::create(
        frame, import ? CNewFileSelector::kSelectFile : CNewFileSelector::kSelectSaveFile);
    if (!selector)
        return;
    pendingFile = action;
    if (import) {
        selector->setAllowMultiFileSelection(false);
        selector->setTitle("Import SysEx Message File");
    } else if (action == FileAction::ExportPageAndShow) {
        selector->setTitle("Export Page and Show Messages");
    } else {
        selector->setTitle("Export SysEx Message File");
    }
    const CFileExtension text("Text files(.txt)", "txt", "text/plain");
    const CFileExtension sysex("SysEx files(.syx)", "syx", "application/octet-stream");
    selector->addFileExtension(text);
    selector->addFileExtension(sysex);
    if (action == FileAction::ExportPageAndShow) {
        // Named for the page, as lines of hex text ready to join into an animation.
        EngineSnapshot snapshot;
        const int32_t page = readEngine(snapshot) ? snapshot.editPage : 0;
        selector->setDefaultExtension(text);
        selector->setDefaultSaveName(("page" + std::to_string(page + 1) + ".txt").c_str());
    } else {
        selector->setDefaultExtension(sysex);
        if (!import)
            selector->setDefaultSaveName("sytemexclusive.syx");
    }
    // Ends an entry in the text field before the dialog takes the keyboard.
    frame->setFocusView(nullptr);
    runningSelector = selector;
    if (!selector->run(this)) {
        runningSelector = nullptr;
        pendingFile.reset();
    }
    selector->forget();
}

} // namespace lumipane
