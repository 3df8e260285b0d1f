/*
 * Wraps the plug-in editor around a private engine record and an off-screen driver for its frame,
 * so rendering tools can feed the record blocks and take pictures.
 */
#include "EditorScreens.h"

#include "Bitmap.h"
#include "BlockStep.h"
#include "ContDisplay.h"
#include "FrameCapture.h"
#include "SysexCodec.h"

namespace lumipane::screens {

OffscreenEditor::OffscreenEditor(const std::string& resourceFolder) {
    lumigui::setResourceDirectory(resourceFolder);
    // No controller: there is no processor to send messages to.
    view = new MainVSTGUIEditor(nullptr);
    // The editor is opened before the driver is built, because the driver takes its frame. The
    // record is attached and fully rendered so the first picture needs no tick.
    view->open(nullptr, lumigui::PlatformType::kDefaultNative);
    offscreen = std::make_unique<lumigui::OffscreenDriver>(view->getFrame());
    record.editorOpen = true;
    view->attachEngine(&record);
    offscreen->renderAll();
}

OffscreenEditor::~OffscreenEditor() {
    // Teardown runs in reverse: the driver, which holds the frame, goes before the editor is
    // closed and released.
    offscreen.reset();
    view->close();
    view->release();
}

void OffscreenEditor::showRecordScreen() {
    view->attachEngine(&record);
    offscreen->renderAll();
}

void OffscreenEditor::playBlock(int samples, const std::vector<std::pair<int, float>>& notes,
                                const std::vector<std::vector<uint8_t>>& messages) {
    screens::playBlock(record, samples, notes, messages);
}

void playBlock(GuardedEngine& record, int samples, const std::vector<std::pair<int, float>>& notes,
               const std::vector<std::vector<uint8_t>>& messages) {
    std::vector<EngineEvent> events;
    for (const auto& [channel, velocity] : notes)
        events.push_back({EngineEventType::NoteOn, 0, channel, velocity, nullptr, 0});
    for (const std::vector<uint8_t>& message : messages)
        events.push_back(
            {EngineEventType::Sysex, 0, 0, 0.0f, message.data(), int32_t(message.size())});
    const BlockInput block{nullptr, 0, events.data(), int32_t(events.size()), samples};
    bool bypass = false;
    UiEngineLock lock(record);
    runBlock(record, block, bypass);
}

size_t OffscreenEditor::tick() {
    {
        // The lock covers only the capture; drawing and painting run without it.
        UiEngineLock lock(record);
        captureDisplayFrame(record);
    }
    view->drawPendingFrames();
    return offscreen->idle().size();
}

std::vector<uint8_t> dotPageMessage(int page, const uint32_t (&rows)[kPageRows]) {
    // A scratch engine holds just this page, so the engine's own encoder builds the message.
    DisplayEngine sender;
    sender.editPage = page;
    std::copy(std::begin(rows), std::end(rows), sender.dotPages[page]);
    encodePageMessage(sender);
    return std::vector<uint8_t>(sender.pageMessage, sender.pageMessage + kPageMessageSize);
}

} // namespace lumipane::screens
