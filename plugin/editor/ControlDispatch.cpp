/*
 * Routes the editor's control changes. valueChanged drops them while the editor is incomplete or
 * closing and ignores tags without the control bit. Navigation commands go to applyNavigation. The
 * rest reach dispatchControl, which forwards most of them to the controller through
 * sendValueChange, opens file dialogs or stores typed text in the engine record.
 */
#include "MainVSTGUIEditor.h"

#include <algorithm>
#include <string>

#include "Commands.h"
#include "ContDisplay.h"
#include "EngineGuard.h"
#include "MessageIds.h"
#include "SysexCodec.h"
#include "TextLabel.h"

using namespace Steinberg;
using namespace lumigui;

namespace lumipane {

void MainVSTGUIEditor::valueChanged(CControl* control) {
    if (!engine || !frame || closing || !display || !control)
        return;
    const int32_t tag = control->getTag();
    if ((tag & kControlTagBit) == 0)
        return;
    const Command command = commandOf(tag);
    const float value = control->getValueNormalized();
    // Only commands that applyNavigation does not take reach the dispatch.
    if (!applyNavigation(command, value))
        dispatchControl(control, command, value);
}

void MainVSTGUIEditor::dispatchControl(CControl* control, Command command, float value) {
    // Kick buttons report 1 when released over them, then 0 in every case.
    const bool released = value >= 0.5f;
    const bool ended = value < 0.5f;
    if (isDot(command)) {
        // Dots act only on the 1 of a release, so each click sends once.
        if (value > 0.5f)
            sendValueChange(command, value);
        return;
    }
    switch (command) {
    case Command::DisplayTime:
    case Command::LcdContrast:
    case Command::LcdColor:
    case Command::DeviceId:
    case Command::BarAnimation:
    case Command::BarDisplayType:
    case Command::PeakHoldType:
    case Command::SysexFormat:
    case Command::ScrollLeft:
    case Command::ScrollRight:
    case Command::ScrollUp:
    case Command::ScrollDown:
    case Command::Mirror:
    case Command::Flip:
    case Command::Invert:
    case Command::Clear:
    case Command::NextPage:
    case Command::CopyPageMessage:
        if (released)
            sendValueChange(command, value);
        break;
    case Command::TextEntry:
        takeTextEntry(control);
        break;
    // The text message view's buttons act on every release that began on them.
    case Command::ImportTextMessage:
        if (ended)
            openFileDialog(FileAction::ImportText);
        break;
    case Command::ExportTextMessage:
        if (ended)
            openFileDialog(FileAction::ExportText);
        break;
    case Command::CopyTextMessage:
        if (ended)
            sendValueChange(command, value);
        break;
    case Command::ImportPage:
        if (released)
            openFileDialog(FileAction::ImportPage);
        break;
    case Command::ExportPage:
        if (released)
            openFileDialog(FileAction::ExportPage);
        break;
    default:
        // The character cells and the pastes, which the views' right clicks send.
        break;
    }
}

void MainVSTGUIEditor::takeTextEntry(CControl* field) {
    auto* label = dynamic_cast<CTextLabel*>(field);
    if (!label)
        return;
    const std::string& typed = label->getText();
    // One byte is kept back for the terminating NUL, so at most kMessageTextSize - 1 characters
    // are taken.
    const size_t limit = std::min<size_t>(typed.size(), kMessageTextSize - 1);
    bool changed = false;
    {
        UiEngineLock lock(*engine);
        char* text = engine->messageText;
        char before[kMessageTextSize];
        // The old text is kept so the method can tell whether the entry changed anything worth
        // marking the project for.
        std::copy(text, text + kMessageTextSize, before);
        size_t copied = 0;
        // Printable ASCII only: a control character or any byte of a non-ASCII
        // character ends the text.
        for (; copied < limit; ++copied) {
            const auto byte = uint8_t(typed[copied]);
            // Typing "Hi", a tab and "X" stores "Hi", because the tab stops the copy.
            if (byte < 0x20 || byte > 0x7F)
                break;
            text[copied] = char(byte);
        }
        // An empty or wholly rejected entry becomes a single space, so the text is never empty.
        if (copied == 0)
            text[copied++] = ' ';
        std::fill(text + copied, text + kMessageTextSize, '\0');
        changed = !std::equal(text, text + kMessageTextSize, before);
        // The hex form is rebuilt under the same lock, so no reader sees the text and the hex out
        // of step.
        encodeTextMessage(*engine);
    }
    if (changed)
        markProjectChanged();
    applyCurrentItem();
}

void MainVSTGUIEditor::sendValueChange(int32_t tag, float value) {
    auto* controller = getController();
    if (!controller)
        return;
    Vst::IMessage* message = controller->allocateMessage();
    if (!message)
        return;
    message->setMessageID(msg::kValueChange);
    // Without an attribute list the message still goes out, carrying no tag or value.
    if (Vst::IAttributeList* attributes = message->getAttributes()) {
        attributes->setInt(msg::kTag, tag);
        attributes->setFloat(msg::kValue, double(value));
    }
    controller->sendMessage(message);
    message->release();
    // Only user edits mark the project, and nothing is marked when no controller or message was
    // available, since the method returned before this point.
    if (isUserEdit(commandOf(tag)))
        markProjectChanged();
}

} // namespace lumipane
