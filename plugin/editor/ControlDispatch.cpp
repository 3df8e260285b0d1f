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

namespace {

// Commands that change what the state saves as the user's work: the settings,
// the dots and the dot page edits, and the pastes. Screens and the page the dot
// editor shows are navigation, which leaves a project unchanged as a view switch
// does in most plug-ins (they are saved all the same); copies change nothing.
bool isUserEdit(int32_t command) {
    if (command >= kTagDisplayTime && command <= kTagSysexFormat)
        return true;
    if (command >= kTagScrollLeft && command <= kTagClear)
        return true;
    return (command & 0xFF00) == kTagDotGroup || command == kTagPasteTextMessage ||
           command == kTagPastePageMessage;
}

} // namespace

void MainVSTGUIEditor::valueChanged(CControl* control) {
    if (!engine || !frame || closing || !display || !control)
        return;
    const int32_t tag = control->getTag();
    if ((tag & kControlBit) == 0)
        return;
    const int32_t command = tag & 0xFFFF;
    const float value = control->getValueNormalized();
    if (!applyNavigation(command, value))
        dispatchControl(control, command, value);
}

void MainVSTGUIEditor::dispatchControl(CControl* control, int32_t command, float value) {
    const int32_t group = command & 0xFF00;
    const int32_t item = command & 0xFF;
    // Kick buttons report 1 when released over them, then 0 in every case.
    const bool released = value >= 0.5f;
    const bool ended = value < 0.5f;
    switch (group) {
    case 0x1000:
        if (item >= 1 && item <= 8 && released)
            sendValueChange(command, value);
        break;
    case 0x1100:
        if (item == 0x02)
            takeTextEntry(control);
        else if (item == 0x11 && ended)
            openFileDialog(0x1200);
        else if (item == 0x12 && ended)
            openFileDialog(0x9200);
        else if (item == 0x15 && ended)
            sendValueChange(command, value);
        break;
    case 0x3000:
        if (!released)
            break;
        if ((item >= 1 && item <= 8) || item == 0x0B || item == 0x21)
            sendValueChange(command, value);
        else if (item == 0x09)
            openFileDialog(0x1100);
        else if (item == 0x0A)
            openFileDialog(0x9100);
        break;
    case 0x3100:
        if (value > 0.5f)
            sendValueChange(command, value);
        break;
    default:
        break;
    }
}

void MainVSTGUIEditor::takeTextEntry(CControl* field) {
    auto* label = dynamic_cast<CTextLabel*>(field);
    if (!label)
        return;
    const std::string& typed = label->getText();
    const size_t limit = std::min<size_t>(typed.size(), kMessageTextSize - 1);
    bool changed = false;
    {
        UiEngineLock lock(*engine);
        char* text = engine->messageText;
        char before[kMessageTextSize];
        std::copy(text, text + kMessageTextSize, before);
        size_t copied = 0;
        // Printable ASCII only: a control character or any byte of a non-ASCII
        // character ends the text.
        for (; copied < limit; ++copied) {
            const auto byte = uint8_t(typed[copied]);
            if (byte < 0x20 || byte > 0x7F)
                break;
            text[copied] = char(byte);
        }
        if (copied == 0)
            text[copied++] = ' ';
        std::fill(text + copied, text + kMessageTextSize, '\0');
        changed = !std::equal(text, text + kMessageTextSize, before);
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
    if (Vst::IAttributeList* attributes = message->getAttributes()) {
        attributes->setInt(msg::kTag, tag);
        attributes->setFloat(msg::kValue, double(value));
    }
    controller->sendMessage(message);
    message->release();
    if (isUserEdit(tag & 0xFFFF))
        markProjectChanged();
}

} // namespace lumipane
