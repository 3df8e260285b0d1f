#include "EditorPeer.h"

#include <cstring>
#include <new>
#include <string>

#include "Clipboard.h"
#include "Commands.h"
#include "FrameCapture.h"
#include "MessageFiles.h"
#include "MessageIds.h"
#include "PluginIds.h"
#include "pluginterfaces/vst/ivstattributes.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane {

const EditorPeer::MessageRoute EditorPeer::routes[] = {
    {msg::kEditorOpen, &EditorPeer::onEditorOpen},
    {msg::kEditorClose, &EditorPeer::onEditorClose},
    {msg::kEditorTimer, &EditorPeer::onEditorTimer},
    {msg::kValueChange, &EditorPeer::onValueChange},
    {msg::kFileSelect, &EditorPeer::onFileSelect},
};

EditorPeer::EditorPeer(ComponentBase& link) : link(link) {}

EditorPeer::~EditorPeer() = default;

void EditorPeer::prepare(GuardedEngine* record) {
    engine = record;
    if (!clipboard)
        clipboard = makeSystemClipboard();
}

bool EditorPeer::handle(IMessage* message, tresult& result) {
    const char* id = message->getMessageID();
    if (!id || !engine)
        return false;
    for (const MessageRoute& route : routes) {
        if (std::strcmp(id, route.id) != 0)
            continue;
        // Paths, file contents and clipboard texts need memory; running
        // out of it must not throw into the host.
        try {
            result = (this->*route.handler)(message);
        } catch (const std::bad_alloc&) {
            result = kOutOfMemory;
        } catch (...) {
            result = kInternalError;
        }
        return true;
    }
    return false;
}

bool EditorPeer::sendEngineAddress(const char* messageId) {
    IMessage* message = link.allocateMessage();
    if (!message)
        return false;
    message->setMessageID(messageId);
    const DisplayEngine* address = engine;
    message->getAttributes()->setBinary(msg::kEngineAddress, &address, sizeof(address));
    link.sendMessage(message);
    message->release();
    return true;
}

tresult EditorPeer::onEditorOpen(IMessage*) {
    // Every open is counted, so that its close never stops another editor's frames.
    ++openEditors;
    offerEngineToEditor();
    return kResultOk;
}

void EditorPeer::offerEngineToEditor() {
    // Without a message the editor can't attach, so no frames are captured.
    if (!sendEngineAddress(msg::kProcessorOpen))
        return;
    UiEngineLock lock(*engine);
    engine->frameResetPending.store(false);
    engine->editorOpen = true;
    engine->framesWritten = 0;
    engine->framesRead = 0;
}

void EditorPeer::reofferEngineToOpenEditors() {
    // Before the host connects (a first initialize, or one after terminate
    // parted the two) there is no one to tell; connect tells them then.
    if (openEditors > 0 && engine && link.getPeer())
        offerEngineToEditor();
}

tresult EditorPeer::onEditorClose(IMessage*) {
    if (openEditors > 0)
        --openEditors;
    // Another editor is still open and drawing.
    if (openEditors > 0)
        return kResultOk;
    UiEngineLock lock(*engine);
    engine->frameResetPending.store(false);
    engine->editorOpen = false;
    engine->framesWritten = 0;
    engine->framesRead = 0;
    return kResultOk;
}

tresult EditorPeer::onEditorTimer(IMessage*) {
    {
        UiEngineLock lock(*engine);
        applyPendingFrameReset(*engine);
        captureDisplayFrame(*engine);
    }
    IMessage* answer = link.allocateMessage();
    if (answer) {
        answer->setMessageID(msg::kProcessorTimer);
        link.sendMessage(answer);
        answer->release();
    }
    return kResultOk;
}

tresult EditorPeer::onValueChange(IMessage* message) {
    IAttributeList* attributes = message->getAttributes();
    int64 tag = 0;
    double value = 0.0;
    if (!attributes || attributes->getInt(msg::kTag, tag) != kResultOk ||
        attributes->getFloat(msg::kValue, value) != kResultOk)
        return kResultOk;
    executeCommand(int32_t(uint32_t(uint64_t(tag))), float(value));
    return kResultOk;
}

void EditorPeer::executeCommand(int32_t tag, float value) {
    if (!engine)
        return;
    if (isClipboardCommand(tag)) {
        // Clipboard I/O runs outside the lock; only taking or building the
        // message text holds it. These commands are always answered.
        const Command command = commandOf(tag);
        std::string text;
        if (command == Command::CopyTextMessage || command == Command::CopyPageMessage) {
            {
                UiEngineLock lock(*engine);
                text = command == Command::CopyTextMessage ? textMessageClipboardText(*engine)
                                                           : pageMessageClipboardText(*engine);
            }
            if (clipboard)
                clipboard->placeText(text);
        } else if (clipboard && clipboard->readText(text)) {
            UiEngineLock lock(*engine);
            if (command == Command::PasteTextMessage)
                applyPastedTextMessage(*engine, text);
            else
                applyPastedPageMessage(*engine, text);
        }
        sendValueUpdate(tag, value);
        return;
    }
    bool answered = false;
    {
        UiEngineLock lock(*engine);
        answered = applyCommand(*engine, *clipboard, tag, value);
    }
    if (answered)
        sendValueUpdate(tag, value);
}

void EditorPeer::sendValueUpdate(int32_t tag, float value) {
    IMessage* message = link.allocateMessage();
    if (!message)
        return;
    message->setMessageID(msg::kValueUpdate);
    message->getAttributes()->setInt(msg::kTag, int64(tag));
    message->getAttributes()->setFloat(msg::kValue, double(value));
    link.sendMessage(message);
    message->release();
}

namespace {

// The path bytes up to the first NUL within the attribute; all of them when
// there is none.
std::string pathFromAttribute(const void* data, uint32 size) {
    const char* bytes = static_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    return std::string(bytes, nul ? size_t(static_cast<const char*>(nul) - bytes) : size_t(size));
}

// "Processor:fileError": the export of `path` failed for `reason`.
void sendFileError(const ComponentBase& processor, int32_t tag, const std::string& path,
                   const std::string& reason) {
    IMessage* message = processor.allocateMessage();
    if (!message)
        return;
    message->setMessageID(msg::kFileError);
    if (IAttributeList* attributes = message->getAttributes()) {
        attributes->setInt(msg::kTag, int64(tag));
        // Both with their terminating NUL, as the editor sends a path.
        attributes->setBinary(msg::kPath, path.c_str(), uint32(path.size() + 1));
        attributes->setBinary(msg::kReason, reason.c_str(), uint32(reason.size() + 1));
    }
    processor.sendMessage(message);
    message->release();
}

} // namespace

tresult EditorPeer::onFileSelect(IMessage* message) {
    IAttributeList* attributes = message->getAttributes();
    int64 tag = 0;
    const void* data = nullptr;
    uint32 size = 0;
    if (!attributes || attributes->getInt(msg::kTag, tag) != kResultOk ||
        attributes->getBinary(msg::kPath, data, size) != kResultOk || (!data && size > 0))
        return kResultOk;
    const std::string path = size > 0 ? pathFromAttribute(data, size) : std::string();
    const std::optional<FileAction> action = fileActionOf(int32_t(tag));
    if (!action)
        return kResultOk;

    if (isImport(*action)) {
        // The file is read before the engine is locked; sysexFormat changes
        // only on this thread, so reading it unlocked is safe.
        const MessageKind kind =
            *action == FileAction::ImportPage ? MessageKind::Page : MessageKind::Text;
        ReceivedMessage received;
        if (readMessageFile(path.c_str(), kind, engine->sysexFormat, received)) {
            UiEngineLock lock(*engine);
            if (kind == MessageKind::Page)
                applyPageMessage(*engine, received);
            else
                applyTextMessage(*engine, received);
        }
        IMessage* update = link.allocateMessage();
        if (update) {
            update->setMessageID(msg::kUiUpdate);
            link.sendMessage(update);
            update->release();
        }
    } else {
        const MessageFileType type = messageFileType(path.c_str());
        // Opened first, as a plain export does: a file that can't be opened
        // leaves the messages unbuilt. Written after the lock is released.
        ExportFile file;
        bool written = file.open(path.c_str(), type);
        if (written) {
            std::string content;
            {
                UiEngineLock lock(*engine);
                content = *action == FileAction::ExportPageAndShow
                              ? exportPageAndShowContent(*engine, type)
                              : exportContent(*engine,
                                              *action == FileAction::ExportPage ? MessageKind::Page
                                                                                : MessageKind::Text,
                                              type);
            }
            written = file.commit(content);
        }
        // The user chose the file and waits for it: a failure is told, never dropped.
        if (!written)
            sendFileError(link, int32_t(tag), path, file.error());
    }
    return kResultOk;
}

} // namespace lumipane
