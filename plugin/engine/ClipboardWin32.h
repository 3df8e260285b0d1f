#pragma once
// The Windows clipboard through the Win32 API. Text is placed as CF_TEXT
// (Windows offers it to readers as CF_UNICODETEXT too) and read preferably as
// CF_UNICODETEXT converted to UTF-8: in a double-byte code page the CF_TEXT
// form of, say, Japanese text holds trail bytes that are hex digits, which
// would make pairs out of nothing.

#include <string>
#include <string_view>

#include "Clipboard.h"

namespace lumipane {

class Win32Clipboard final : public Clipboard {
  public:
    Win32Clipboard() = default;
    ~Win32Clipboard() override;
    Win32Clipboard(const Win32Clipboard&) = delete;
    Win32Clipboard& operator=(const Win32Clipboard&) = delete;

    bool placeText(std::string_view text) override;
    bool readText(std::string& text) override;

  private:
    // A message-only window of the calling thread that owns what is placed:
    // EmptyClipboard after OpenClipboard(NULL) makes SetClipboardData fail.
    void* ownerWindow();

    void* window_ = nullptr;
};

} // namespace lumipane
