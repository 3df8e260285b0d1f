#pragma once
// The Linux desktop clipboard, reached through the standard clipboard tools
// run as child processes: wl-copy / wl-paste in a Wayland session, xclip or
// xsel under X11, whichever is installed. Each tool gets an argument vector
// (no shell) and a time limit, so a stuck tool never hangs the UI thread; a
// missing or failing tool means nothing is placed or read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Clipboard.h"

namespace lumipane {

// Argument vectors of one tool set; element 0 is the tool's full path.
struct ClipboardCommands {
    std::vector<std::string> copy;  // reads the text on its standard input
    std::vector<std::string> paste; // writes the text on its standard output
};

// Picks the tools for the session: wl-clipboard when `waylandDisplay` is set,
// else xclip, then xsel when `x11Display` is set; each looked up in the
// colon-separated `searchPath`. Null or empty displays count as absent.
std::optional<ClipboardCommands> chooseClipboardCommands(const char* waylandDisplay,
                                                         const char* x11Display,
                                                         std::string_view searchPath);

class LinuxClipboard final : public Clipboard {
  public:
    // `searchPath` replaces $PATH for finding the tools when given.
    explicit LinuxClipboard(int timeoutMilliseconds = 1000,
                            std::optional<std::string> searchPath = std::nullopt);

    bool placeText(std::string_view text) override;
    bool readText(std::string& text) override;

  private:
    std::optional<ClipboardCommands> commands() const;

    int timeoutMilliseconds_;
    std::optional<std::string> searchPath_;
};

} // namespace lumipane
