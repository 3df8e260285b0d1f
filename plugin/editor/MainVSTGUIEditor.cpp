#include "MainVSTGUIEditor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Commands.h"
#include "ContDisplay.h"
#include "ContFrame.h"
#include "EngineGuard.h"
#include "FileSelector.h"
#include "LcdColors.h"
#include "MainVSTController.h"
#include "MessageIds.h"
#include "SWBG.h"
#include "SettingLimits.h"
#include "SysexCodec.h"
#include "TextLabel.h"
#include "Timer.h"
#include "ViewFactories.h"

using namespace Steinberg;
using namespace lumigui;

namespace lumipane {

namespace {

constexpr int32_t kTimerMs = 33;

ViewRect& editorRect() {
    static ViewRect rect{0, 0, MainVSTGUIEditor::kWidth, MainVSTGUIEditor::kHeight};
    return rect;
}

CColor colorOf(uint32_t rgb) {
    return CColor{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

} // namespace

MainVSTGUIEditor::MainVSTGUIEditor(Vst::EditController* controller)
    : VSTGUIEditor(controller, &editorRect()) {}

MainVSTGUIEditor::~MainVSTGUIEditor() {
    // Off the controller's list before any member goes: a restore announced on another
    // thread may be walking the list and calling this relay right now, and the base
    // class would take it off only after this object's part is gone.
    if (Steinberg::Vst::EditController* owner = getController())
        owner->editorDestroyed(this);
}

bool MainVSTGUIEditor::open(void* parent, const PlatformType&) {
    if (frame)
        return false;
    closing = false;
    uiThread = std::this_thread::get_id();
    refreshPending = false;
    frame = new CFrame(CRect(0, 0, kWidth, kHeight), this);
    buildViews();
    // Without a window (off-screen use) the views still exist; the result is not needed.
    frame->open(parent, PlatformType::kDefaultNative);
    setIdleRate(kTimerMs);
    // Open before the processor hears of it: its answer is relayed to open views only.
    announcedOpen = true;
    sendMessageId(msg::kEditorOpen);
    return true;
}

void MainVSTGUIEditor::buildViews() {
    backlight = new SWBG(CRect(0, 0, kWidth, kHeight), colorOf(lcdColorTable[0].rgb));
    frame->addView(backlight);
    display = new ContDisplay(this);
    frame->addView(display);
    glassOverlay = makeBitmapView(frame, 0, 0, kWidth, kHeight, "DisplayTexture.png");
    glassOverlay->setTransparency(true);
    // The glass lets every click through to the display.
    glassOverlay->setMouseEnabled(false);
    navigation = new ContFrame(this);
    frame->addView(navigation);
    refreshDisplay();
}

void MainVSTGUIEditor::close() {
    // A view never opened was never counted by the processor.
    if (!frame)
        return;
    // An entry being typed is taken as the user ended it; an open pop-up goes without
    // a choice. From here on no control report becomes a command or a dialog.
    frame->setFocusView(nullptr);
    frame->endModalView();
    closing = true;
    backlight = nullptr;
    display = nullptr;
    glassOverlay = nullptr;
    navigation = nullptr;
    CFrame* closingFrame = std::exchange(frame, nullptr);
    closingFrame->close();
    closing = false;
    if (announcedOpen.exchange(false))
        sendMessageId(msg::kEditorClose);
    // A closed view reads nothing; attached again, it is offered the engine anew.
    detachEngine();
}

CMessageResult MainVSTGUIEditor::notify(CBaseObject* sender, IdStringPtr message) {
    if (message == CVSTGUITimer::kMsgTimer) {
        if (refreshPending.exchange(false))
            refreshDisplay();
        // The processor captures the frame that the relay then draws, before this
        // tick's idle work paints it.
        sendMessageId(msg::kEditorTimer);
        return VSTGUIEditor::notify(sender, message);
    }
    if (message == CNewFileSelector::kSelectEndMessage && sender && sender == runningSelector) {
        onFileDialogEnd(sender);
        pendingFile.reset();
        runningSelector = nullptr;
        return kMessageNotified;
    }
    return VSTGUIEditor::notify(sender, message);
}

void MainVSTGUIEditor::attachEngine(DisplayEngine* address) {
    // No record (the processor went away): the editor reads nothing from now on.
    if (!address) {
        detachEngine();
        return;
    }
    engine = address;
    setIdleRate(kTimerMs);
    if (!display)
        return;
    display->engine = engine;
    EngineSnapshot snapshot;
    readEngine(snapshot);
    // The editor reopens on the screen shown last.
    display->showScreen(snapshot.uiScreen, snapshot.uiSubScreen);
    refreshDisplay();
}

void MainVSTGUIEditor::detachEngine() {
    engine = nullptr;
    if (display)
        display->engine = nullptr;
}

bool MainVSTGUIEditor::readEngine(EngineSnapshot& snapshot) const {
    if (!engine)
        return false;
    UiEngineLock lock(*engine);
    snapshot = snapshotOf(*engine);
    return true;
}

bool MainVSTGUIEditor::readPendingFrames(std::vector<DisplayFrame>& frames) {
    if (!engine)
        return false;
    UiEngineLock lock(*engine);
    int32_t read = engine->framesRead;
    const int32_t written = engine->framesWritten;
    // A reset that raced the counts must never freeze the display.
    if (read > written || written - read > engine->frameRingSize)
        read = written;
    for (; read < written; ++read)
        frames.push_back(engine->frameRing[read & engine->frameRingMask]);
    engine->framesRead = written;
    return true;
}

void MainVSTGUIEditor::drawFrames(const std::vector<DisplayFrame>& frames) {
    // Frames are consumed even when no item can draw them.
    EngineSnapshot snapshot;
    if (frames.empty() || !display || !display->engine || !display->currentItem ||
        !readEngine(snapshot))
        return;
    for (const DisplayFrame& f : frames)
        display->currentItem->drawFrame(snapshot, f);
}

void MainVSTGUIEditor::drawPendingFrames() {
    pendingFrames.clear();
    if (readPendingFrames(pendingFrames))
        drawFrames(pendingFrames);
}

void MainVSTGUIEditor::refreshDisplay() {
    if (std::this_thread::get_id() != uiThread) {
        refreshPending = true;
        return;
    }
    EngineSnapshot snapshot;
    if (!display || !readEngine(snapshot))
        return;
    setBacklightColor(snapshot.lcdColor);
    if (display->engine && display->currentItem)
        display->currentItem->applySettings(snapshot);
    redrawWholeEditor();
    navigation->updatePageMenu(snapshot);
}

void MainVSTGUIEditor::onValueUpdate(int32_t tag) {
    EngineSnapshot snapshot;
    if (!display || !readEngine(snapshot))
        return;
    const uint8_t refresh = refreshOf(commandOf(tag));
    if (refresh & kRefreshBacklight)
        setBacklightColor(snapshot.lcdColor);
    if ((refresh & kRefreshView) && display->engine && display->currentItem)
        display->currentItem->applySettings(snapshot);
    if (refresh & kRefreshBacklight)
        redrawWholeEditor();
    if (refresh & kRefreshPageMenu)
        navigation->updatePageMenu(snapshot);
}

void MainVSTGUIEditor::setBacklightColor(int32_t lcdColor) {
    backlight->setColor(colorOf(lcdColorTable[holdWithin(lcdColor, kLcdColorCount)].rgb));
}

void MainVSTGUIEditor::redrawWholeEditor() {
    // Each alpha change invalidates the overlay, which covers the whole editor.
    glassOverlay->setAlphaValue(0.99f);
    glassOverlay->setAlphaValue(1.0f);
}

void MainVSTGUIEditor::applyCurrentItem() {
    EngineSnapshot snapshot;
    if (display && display->engine && display->currentItem && readEngine(snapshot))
        display->currentItem->applySettings(snapshot);
}

void MainVSTGUIEditor::markProjectChanged() {
    if (auto* controller = dynamic_cast<MainVSTController*>(getController()))
        controller->markProjectChanged();
}

void MainVSTGUIEditor::sendMessageId(const char* messageId) {
    if (auto* controller = getController())
        controller->sendMessageID(messageId);
}

IPlugView* createEditorView(MainVSTController& controller, EditorRelay*& relay) {
    auto* editor = new MainVSTGUIEditor(&controller);
    relay = editor;
    return editor;
}

} // namespace lumipane
