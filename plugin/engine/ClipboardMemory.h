#pragma once
// A clipboard held in memory: for tests, and for hosts without a desktop.

#include <string>

#include "Clipboard.h"

namespace lumipane {

class MemoryClipboard final : public Clipboard {
  public:
    bool placeText(std::string_view text) override;
    bool readText(std::string& text) override;

    bool holdsText = false;
    std::string text;
    // Set to make every call fail, as a clipboard owned by another program does.
    bool unavailable = false;
};

} // namespace lumipane
