#include "PortalFileDialog.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace lumigui {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr uint32_t kTickMs = 20;
// A portal answers the call at once (the dialog's answer comes later, as a signal); one
// that has not answered after this long is taken as absent.
constexpr int kReplyTicks = 10000 / kTickMs;

void appendString(DBusMessageIter* iter, const std::string& text) {
    const char* value = text.c_str();
    dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &value);
}

// Opens "{sv}" with `key` and a variant of `signature`; the caller fills `variant`.
void openOption(DBusMessageIter* dict, DBusMessageIter* entry, DBusMessageIter* variant,
                const char* key, const char* signature) {
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, entry);
    appendString(entry, key);
    dbus_message_iter_open_container(entry, DBUS_TYPE_VARIANT, signature, variant);
}

void closeOption(DBusMessageIter* dict, DBusMessageIter* entry, DBusMessageIter* variant) {
    dbus_message_iter_close_container(entry, variant);
    dbus_message_iter_close_container(dict, entry);
}

void appendStringOption(DBusMessageIter* dict, const char* key, const std::string& value) {
    DBusMessageIter entry, variant;
    openOption(dict, &entry, &variant, key, "s");
    appendString(&variant, value);
    closeOption(dict, &entry, &variant);
}

void appendBoolOption(DBusMessageIter* dict, const char* key, bool value) {
    DBusMessageIter entry, variant;
    openOption(dict, &entry, &variant, key, "b");
    const dbus_bool_t flag = value;
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &flag);
    closeOption(dict, &entry, &variant);
}

// One filter, "(sa(us))": its name and one glob pattern.
void appendFilter(DBusMessageIter* iter, const DialogType& type) {
    DBusMessageIter filter, patterns, pattern;
    dbus_message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &filter);
    appendString(&filter, type.description);
    dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
    dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
    const dbus_uint32_t glob = 0;
    dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &glob);
    appendString(&pattern, "*." + type.extension);
    dbus_message_iter_close_container(&patterns, &pattern);
    dbus_message_iter_close_container(&filter, &patterns);
    dbus_message_iter_close_container(iter, &filter);
}

DBusMessage* chooserCall(const DialogRequest& r, const std::string& token) {
    DBusMessage* call = dbus_message_new_method_call(kPortalName, kPortalPath, kChooserInterface,
                                                     r.save ? "SaveFile" : "OpenFile");
    if (!call)
        return nullptr;
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(call, &args);
    appendString(&args, ""); // no parent window identifier
    appendString(&args, r.title);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    appendStringOption(&dict, "handle_token", token);
    appendBoolOption(&dict, "modal", true);
    if (!r.save)
        appendBoolOption(&dict, "multiple", r.multiple);
    if (!r.types.empty()) {
        DBusMessageIter entry, variant, filters;
        openOption(&dict, &entry, &variant, "filters", "a(sa(us))");
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
        for (const DialogType& t : r.types)
            appendFilter(&filters, t);
        dbus_message_iter_close_container(&variant, &filters);
        closeOption(&dict, &entry, &variant);
        // The preselected type comes first.
        openOption(&dict, &entry, &variant, "current_filter", "(sa(us))");
        appendFilter(&variant, r.types.front());
        closeOption(&dict, &entry, &variant);
    }
    if (r.save && !r.defaultSaveName.empty())
        appendStringOption(&dict, "current_name", r.defaultSaveName);
    if (!r.initialDirectory.empty()) {
        // A byte string with its terminating NUL.
        DBusMessageIter entry, variant, bytes;
        openOption(&dict, &entry, &variant, "current_folder", "ay");
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &bytes);
        for (size_t i = 0; i <= r.initialDirectory.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(r.initialDirectory.c_str()[i]);
            dbus_message_iter_append_basic(&bytes, DBUS_TYPE_BYTE, &byte);
        }
        dbus_message_iter_close_container(&variant, &bytes);
        closeOption(&dict, &entry, &variant);
    }
    dbus_message_iter_close_container(&args, &dict);
    return call;
}

DBusMessage* busCall(const char* member) {
    return dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus", member);
}

// Sends without waiting for anything; the connection writes it when it can.
void sendAndForget(DBusConnection* connection, DBusMessage* message) {
    if (!message)
        return;
    dbus_connection_send(connection, message, nullptr);
    dbus_message_unref(message);
}

// The "uris" of a Response's results, "a{sv}".
std::vector<std::string> urisOf(DBusMessageIter* results) {
    std::vector<std::string> uris;
    if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY)
        return uris;
    DBusMessageIter dict;
    for (dbus_message_iter_recurse(results, &dict);
         dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, variant, list;
        dbus_message_iter_recurse(&dict, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING)
            continue;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        if (std::string(key) != "uris" || !dbus_message_iter_next(&entry) ||
            dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY)
            continue;
        for (dbus_message_iter_recurse(&variant, &list);
             dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING;
             dbus_message_iter_next(&list)) {
            const char* uri = nullptr;
            dbus_message_iter_get_basic(&list, &uri);
            uris.emplace_back(uri);
        }
    }
    return uris;
}

// The reply of a call that has come, taken from `call` (then null); null until it comes.
DBusMessage* stealCompleted(DBusPendingCall*& call) {
    if (!call || !dbus_pending_call_get_completed(call))
        return nullptr;
    DBusMessage* reply = dbus_pending_call_steal_reply(call);
    dbus_pending_call_unref(call);
    call = nullptr;
    return reply;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat info {};
        if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == getuid())
            return "unix:path=" + socket;
    }
    return {};
}

std::string requestPathOf(const std::string& uniqueName, const std::string& token) {
    if (uniqueName.size() < 2 || uniqueName[0] != ':' || token.empty())
        return {};
    std::string sender = uniqueName.substr(1);
    for (char& c : sender)
        if (c == '.')
            c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

std::string pathFromFileUri(const std::string& uri) {
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return {};
    // "file:///path" or "file://localhost/path"; another host is not a local file.
    const size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos)
        return {};
    const std::string host = uri.substr(scheme.size(), slash - scheme.size());
    if (!host.empty() && host != "localhost")
        return {};
    // The path ends where a query or a fragment begins; a name holding '?' or '#' comes
    // percent-encoded.
    const size_t end = std::min(uri.find_first_of("?#", slash), uri.size());
    std::string path;
    for (size_t i = slash; i < end; ++i) {
        if (uri[i] == '%' && i + 2 < end && hexValue(uri[i + 1]) >= 0 &&
            hexValue(uri[i + 2]) >= 0) {
            const char byte = static_cast<char>(hexValue(uri[i + 1]) * 16 + hexValue(uri[i + 2]));
            // An encoded separator or NUL is part of no file's name: the URI is refused
            // rather than read as naming another folder.
            if (byte == '/' || byte == '\0')
                return {};
            path += byte;
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

PortalFileRequest::~PortalFileRequest() {
    // A dialog still on screen is closed: its answer has no one to go to.
    if (connection && !finished && !handle.empty()) {
        if (DBusMessage* close = dbus_message_new_method_call(kPortalName, handle.c_str(),
                                                              kRequestInterface, "Close")) {
            dbus_message_set_no_reply(close, true);
            sendAndForget(connection, close);
            dbus_connection_read_write(connection, 0);
        }
    }
    teardown();
}

bool PortalFileRequest::start(const DialogRequest& dialogRequest, EventLoopPtr eventLoop,
                              Done done) {
    if (connection || !eventLoop)
        return false;
    const std::string address = sessionBusAddress();
    if (address.empty())
        return false;
    DBusError error;
    dbus_error_init(&error);
    // A private connection of this request's own: its messages and its descriptor are
    // nobody else's, and closing it ends everything the request started.
    connection = dbus_connection_open_private(address.c_str(), &error);
    dbus_error_free(&error);
    int fd = -1;
    if (!connection || !dbus_connection_get_unix_fd(connection, &fd)) {
        teardown();
        return false;
    }
    dbus_connection_set_exit_on_disconnect(connection, false);
    static std::atomic<unsigned> counter{0};
    token = "lumigui" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    request = dialogRequest;
    const auto onMessage = [](DBusConnection*, DBusMessage* message,
                              void* self) -> DBusHandlerResult {
        return static_cast<PortalFileRequest*>(self)->takeResponse(message)
                   ? DBUS_HANDLER_RESULT_HANDLED
                   : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    };
    if (!dbus_connection_add_filter(connection, onMessage, this, nullptr)) {
        teardown();
        return false;
    }
    // Hello as the bus asks of every client; its answer, the connection's unique name,
    // tells the Request object's path, and the rest is sent once it is known (see
    // takeHello). Nothing here waits: the replies are read from the loop.
    DBusMessage* hello = busCall("Hello");
    if (!hello ||
        !dbus_connection_send_with_reply(connection, hello, &helloCall, DBUS_TIMEOUT_INFINITE) ||
        !helloCall) {
        if (hello)
            dbus_message_unref(hello);
        teardown();
        return false;
    }
    dbus_message_unref(hello);
    loop = std::move(eventLoop);
    watchId = loop->addReadWatch(fd, [this] { pump(); });
    timerId = loop->addTimer(kTickMs, [this] { tick(); });
    if (!watchId || !timerId) {
        teardown();
        return false;
    }
    onDone = std::move(done);
    pump();
    return true;
}

void PortalFileRequest::pump() {
    if (!connection || finished)
        return;
    dbus_connection_read_write(connection, 0);
    while (dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    takeHello();
    takePortalOwner();
    takeReply();
    if (!finished && !dbus_connection_get_is_connected(connection)) {
        finished = true;
        outcome = Outcome::Unavailable;
    }
}

void PortalFileRequest::takeHello() {
    DBusMessage* reply = stealCompleted(helloCall);
    if (!reply)
        return;
    const char* name = nullptr;
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        requestPath = requestPathOf(name, token);
    dbus_message_unref(reply);
    if (requestPath.empty()) {
        finished = true;
        outcome = Outcome::Unavailable;
        return;
    }
    // The signal is subscribed to before the call is made, so a Response cannot come
    // before it is listened for; the portal's owner is asked before the call too, and
    // the bus answers both before the portal can.
    if (DBusMessage* match = busCall("AddMatch")) {
        DBusMessageIter args;
        dbus_message_iter_init_append(match, &args);
        appendString(&args, std::string("type='signal',sender='") + kPortalName + "',interface='" +
                                kRequestInterface + "',member='Response',path='" + requestPath +
                                "'");
        sendAndForget(connection, match);
    }
    DBusMessage* owner = busCall("GetNameOwner");
    DBusMessage* call = chooserCall(request, token);
    if (owner) {
        DBusMessageIter args;
        dbus_message_iter_init_append(owner, &args);
        appendString(&args, kPortalName);
    }
    const bool sent =
        owner && call &&
        dbus_connection_send_with_reply(connection, owner, &ownerCall, DBUS_TIMEOUT_INFINITE) &&
        ownerCall &&
        dbus_connection_send_with_reply(connection, call, &pending, DBUS_TIMEOUT_INFINITE) &&
        pending;
    if (owner)
        dbus_message_unref(owner);
    if (call)
        dbus_message_unref(call);
    if (!sent) {
        finished = true;
        outcome = Outcome::Unavailable;
    }
}

void PortalFileRequest::takePortalOwner() {
    DBusMessage* reply = stealCompleted(ownerCall);
    if (!reply)
        return;
    const char* name = nullptr;
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        portalOwner = name;
    dbus_message_unref(reply);
    // Without an owner there is no portal; the call's error reply says so too.
}

void PortalFileRequest::takeReply() {
    DBusMessage* reply = stealCompleted(pending);
    if (!reply)
        return;
    const char* path = nullptr;
    if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID))
        handle = path;
    else if (!finished) {
        // No portal on this bus, or no file chooser in it.
        finished = true;
        outcome = Outcome::Unavailable;
    }
    dbus_message_unref(reply);
}

bool PortalFileRequest::takeResponse(DBusMessage* message) {
    if (!dbus_message_is_signal(message, kRequestInterface, "Response"))
        return false;
    // Only the portal answers, and only on this request's object: any client of the bus
    // can send a signal of that name, to any path, even to this connection alone. The
    // path is known before the call is answered; a portal too old to take the token
    // names the object itself, in its answer. The answers to the calls came before the
    // signal and are taken first: replies complete their calls as they are dispatched.
    takePortalOwner();
    takeReply();
    const char* objectPath = dbus_message_get_path(message);
    const char* sender = dbus_message_get_sender(message);
    const std::string path = objectPath ? objectPath : "";
    if (finished || portalOwner.empty() || !sender || portalOwner != sender ||
        !(path == requestPath || (!handle.empty() && path == handle)))
        return false;
    DBusMessageIter args;
    dbus_uint32_t response = 2;
    if (dbus_message_iter_init(message, &args) &&
        dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_UINT32) {
        dbus_message_iter_get_basic(&args, &response);
        dbus_message_iter_next(&args);
    }
    finished = true;
    if (response > 1) {
        // The portal could not show its dialog: another way is tried.
        outcome = Outcome::Unavailable;
        return true;
    }
    outcome = Outcome::Answered;
    if (response == 0)
        for (const std::string& uri : urisOf(&args))
            if (std::string file = pathFromFileUri(uri); !file.empty())
                paths.push_back(std::move(file));
    if (!request.multiple && paths.size() > 1)
        paths.resize(1);
    if (request.save && !request.defaultExtension.empty())
        for (std::string& file : paths) {
            const size_t slash = file.rfind('/');
            if (file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
                file += "." + request.defaultExtension;
        }
    return true;
}

void PortalFileRequest::tick() {
    pump();
    if (!finished && handle.empty() && ++ticksWithoutReply > kReplyTicks) {
        finished = true;
        outcome = Outcome::Unavailable;
    }
    if (!finished)
        return;
    // Ended from the timer, never from the descriptor's own handler: some hosts' run
    // loops break when a handler is removed while they call it.
    teardown();
    Done done = std::move(onDone);
    onDone = nullptr;
    const Outcome result = outcome;
    std::vector<std::string> answer = std::move(paths);
    // The owner may go away inside `done`: nothing of this object is touched after it.
    if (done)
        done(result, std::move(answer));
}

void PortalFileRequest::teardown() {
    if (watchId) {
        loop->removeReadWatch(watchId);
        watchId = 0;
    }
    if (timerId) {
        loop->removeTimer(timerId);
        timerId = 0;
    }
    for (DBusPendingCall** call : {&helloCall, &ownerCall, &pending})
        if (*call) {
            dbus_pending_call_cancel(*call);
            dbus_pending_call_unref(*call);
            *call = nullptr;
        }
    if (connection) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        connection = nullptr;
    }
}

} // namespace lumigui
