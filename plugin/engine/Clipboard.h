#pragma once
// The system clipboard as plain 8-bit text, behind one small interface, and
// the four clipboard operations of the text and page messages.
//
// Backends: MemoryClipboard (ClipboardMemory.h) for tests and headless use;
// the Linux desktop one (ClipboardLinux.h), which runs the standard clipboard
// tools; a Win32 one built with the Windows port. Notes for that one: the
// global block must be freed when the clipboard can't be opened or
// SetClipboardData fails, and the clipboard must be opened with a window
// handle, because EmptyClipboard after OpenClipboard(NULL) makes
// SetClipboardData fail.

#include <memory>
#include <string>
#include <string_view>

#include "DisplayEngine.h"

namespace lumipane {

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's content by `text`; false when nothing was placed.
    virtual bool placeText(std::string_view text) = 0;
    // The clipboard's text; false when it holds none or it can't be read.
    virtual bool readText(std::string& text) = 0;
};

// The desktop's clipboard for this platform.
std::unique_ptr<Clipboard> makeSystemClipboard();

// Each returns true when a message was placed or taken; failures and refused
// texts leave the engine as it was. These do clipboard I/O; a caller that
// guards the record runs the split steps below instead, the I/O outside its
// lock.
bool copyTextMessage(DisplayEngine& engine, Clipboard& clipboard);
bool pasteTextMessage(DisplayEngine& engine, Clipboard& clipboard);
bool copyPageMessage(DisplayEngine& engine, Clipboard& clipboard);
bool pastePageMessage(DisplayEngine& engine, Clipboard& clipboard);

// Split steps. The copy texts rebuild the message first while the editor is
// open; the paste steps read `clipboardText` by the hex-text rule and apply it.
std::string textMessageClipboardText(DisplayEngine& engine);
std::string pageMessageClipboardText(DisplayEngine& engine);
bool applyPastedTextMessage(DisplayEngine& engine, std::string_view clipboardText);
bool applyPastedPageMessage(DisplayEngine& engine, std::string_view clipboardText);

} // namespace lumipane
