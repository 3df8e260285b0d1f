#pragma once
// The platform's file dialog behind CNewFileSelector. Implemented once per platform.

#include "EventLoop.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumigui {

class CNewFileSelector;

struct DialogType {
    std::string description;
    std::string extension;
};

// What a selector asks of the dialog, in the order dialogs show it.
struct DialogRequest {
    bool save = false;
    bool multiple = false;
    std::string title;
    std::vector<DialogType> types; // the preselected type first
    std::string defaultExtension;  // given to a save name typed without one
    std::string defaultSaveName;
    std::string initialDirectory;
};

DialogRequest dialogRequestFor(const CNewFileSelector& selector);

class IPlatformFileDialog {
  public:
    // `shown` is false when, after all, no dialog could be shown (every way of asking
    // for a file failed); the paths are then empty.
    using Done = std::function<void(std::vector<std::string> paths, bool shown)>;
    // A dialog still open is closed without an answer.
    virtual ~IPlatformFileDialog() = default;
    // Opens the dialog that `selector` describes without blocking the caller. `done`
    // runs once, from `loop`, with the chosen UTF-8 paths (none when cancelled). False,
    // and no `done`, when it is known at once that no dialog can be shown.
    virtual bool open(const CNewFileSelector& selector, EventLoopPtr loop, Done done) = 0;
};

std::unique_ptr<IPlatformFileDialog> createPlatformFileDialog();

} // namespace lumigui
