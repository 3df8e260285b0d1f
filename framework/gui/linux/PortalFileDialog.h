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
// The object path of the Request a portal call with `token` makes for the connection of
// `uniqueName` (":1.42" and "t" give ".../request/1_42/t"); empty for a name that is not
// a unique one.
std::string requestPathOf(const std::string& uniqueName, const std::string& token);
// The local path of a "file:" URI, percent-decoded, without its query or fragment;
// empty for any other URI and for one whose path holds an encoded '/' or NUL.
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
    void takeHello();
    void takePortalOwner();
    void takeReply();
    // True when `message` is this request's Response signal, sent by the portal.
    bool takeResponse(DBusMessage* message);
    void teardown();

    DialogRequest request;
    EventLoopPtr loop;
    Done onDone;
    DBusConnection* connection = nullptr;
    DBusPendingCall* helloCall = nullptr;
    DBusPendingCall* ownerCall = nullptr;
    DBusPendingCall* pending = nullptr; // the chooser's call
    std::string token;
    std::string requestPath; // where the Response comes from, once the bus said our name
    std::string portalOwner; // the unique name that sends it
    std::string handle;      // the Request object, once the portal answered the call
    bool finished = false;
    Outcome outcome = Outcome::Unavailable;
    std::vector<std::string> paths;
    uint64_t watchId = 0;
    uint64_t timerId = 0;
    int ticksWithoutReply = 0;
};

} // namespace lumigui
