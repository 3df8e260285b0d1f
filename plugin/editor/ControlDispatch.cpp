#include "MainVSTGUIEditor.h"

#include <algorithm>
#include <string>

#include "ContDisplay.h"
#include "EngineGuard.h"
#include "MessageIds.h"
#include "SysexCodec.h"
#include "TextLabel.h"

using namespace Steinberg;
using namespace lumigui;

namespace lumipane {

namespace {} // namespace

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
    {
        UiEngineLock lock(*engine);
        char* text = engine->messageText;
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
        encodeTextMessage(*engine);
    }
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
}

} // namespace lumipane
