#pragma once
// File dialogs through the desktop's file chooser portal (org.freedesktop.portal.FileChooser
// on the session bus), the way sandboxed and desktop-neutral programs ask for files. The
// call and its Request's Response signal travel over a private bus connection whose
// descriptor the event loop watches, so the host never blocks.

#include "EventLoop.h"
#include "FileDialog.h"

#include <functional>
#include <string>
#include <vector>

struct DBusConnection;
struct DBusMessage;
struct DBusPendingCall;

namespace lumigui {

// DBUS_SESSION_BUS_ADDRESS, else the user's bus socket in XDG_RUNTIME_DIR; empty when
// there is neither (a bus is never launched for a dialog).
std::string sessionBusAddress();
// The local path of a "file:" URI, percent-decoded; empty for any other URI.
std::string pathFromFileUri(const std::string& uri);

class PortalFileRequest {
  public:
    enum class Outcome {
        Answered,   // the user chose (or cancelled): the paths are the answer
        Unavailable // no portal answered, or it could not show a dialog
    };
    using Done = std::function<void(Outcome outcome, std::vector<std::string> paths)>;

    PortalFileRequest() = default;
    // Closes a dialog still open and the connection.
    ~PortalFileRequest();
    PortalFileRequest(const PortalFileRequest&) = delete;
    PortalFileRequest& operator=(const PortalFileRequest&) = delete;

    // Asks the portal for the dialog; `done` runs once, from a tick of `loop`. False
    // (and no `done`) when there is no session bus to ask.
    bool start(const DialogRequest& request, EventLoopPtr loop, Done done);

  private:
    void pump();
    void tick();
    void takeReply();
    // True when `message` is this request's Response signal.
    bool takeResponse(DBusMessage* message);
    void teardown();

    DialogRequest request;
    EventLoopPtr loop;
    Done onDone;
    DBusConnection* connection = nullptr;
    DBusPendingCall* pending = nullptr;
    std::string token;
    std::string handle; // the Request object, once the portal answered the call
    bool finished = false;
    Outcome outcome = Outcome::Unavailable;
    std::vector<std::string> paths;
    uint64_t watchId = 0;
    uint64_t timerId = 0;
    int ticksWithoutReply = 0;
};

} // namespace lumigui
