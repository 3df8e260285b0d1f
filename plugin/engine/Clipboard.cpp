/*
 * Copies and pastes the text and page messages through the Clipboard interface. Copying takes the
 * engine's stored hex text, rebuilding it from the current message first while the editor is open.
 * Pasting reads the clipboard, parses the text as a hex message of the expected kind in the
 * engine's current SysEx format, and applies it only when parsing succeeds. Each full operation is
 * a split step joined to the clipboard I/O.
 */
#include "Clipboard.h"

#include <cstring>

#include "MessageFiles.h"
#include "SysexCodec.h"

namespace lumipane {

std::string textMessageClipboardText(DisplayEngine& engine) {
    if (engine.editorOpen)
        encodeTextMessage(engine);
    // strnlen stops at the end of the buffer, so a hex text that fills the whole buffer with no
    // terminator is still read within bounds.
    return std::string(engine.textMessageHex,
                       strnlen(engine.textMessageHex, sizeof engine.textMessageHex));
}

std::string pageMessageClipboardText(DisplayEngine& engine) {
    if (engine.editorOpen)
        encodePageMessage(engine);
    return std::string(engine.pageMessageHex,
                       strnlen(engine.pageMessageHex, sizeof engine.pageMessageHex));
}

bool applyPastedTextMessage(DisplayEngine& engine, std::string_view clipboardText) {
    ReceivedMessage message;
    // The && skips the apply step when the text does not parse as a message of this kind, so the
    // engine is left unchanged.
    return readHexMessage(clipboardText, MessageKind::Text, engine.sysexFormat, message) &&
           applyTextMessage(engine, message);
}

bool applyPastedPageMessage(DisplayEngine& engine, std::string_view clipboardText) {
    ReceivedMessage message;
    return readHexMessage(clipboardText, MessageKind::Page, engine.sysexFormat, message) &&
           applyPageMessage(engine, message);
}

bool copyTextMessage(DisplayEngine& engine, Clipboard& clipboard) {
    return clipboard.placeText(textMessageClipboardText(engine));
}

bool copyPageMessage(DisplayEngine& engine, Clipboard& clipboard) {
    return clipboard.placeText(pageMessageClipboardText(engine));
}

bool pasteTextMessage(DisplayEngine& engine, Clipboard& clipboard) {
    std::string text;
    // A failed read skips parsing, and the engine is not touched.
    return clipboard.readText(text) && applyPastedTextMessage(engine, text);
}

bool pastePageMessage(DisplayEngine& engine, Clipboard& clipboard) {
    std::string text;
    return clipboard.readText(text) && applyPastedPageMessage(engine, text);
}

} // namespace lumipane
