// Which way a file dialog is asked for on Linux: the desktop's file chooser portal over
// a real (private) session bus, a stand-in zenity on PATH, or nothing at all. The portal
// is a small service written here that answers as the desktop's would.

#include "FileSelector.h"
#include "GuiTestSupport.h"
#include "linux/PortalFileDialog.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn hands this environment on, so children see the PATH and bus address the test has
// set.
extern char** environ;

namespace lumigui {
namespace {

// The portal script runs with this interpreter, whose dbus and gi modules portalToolsPresent
// checks.
constexpr const char* kSystemPython = "/usr/bin/python3";

// The portal's side: records each call's method, title and options as one JSON line,
// then sends the Response that its mode asks for. In "forge" mode two answers come
// first that must not be taken: one from another client of the bus, sent to the
// caller alone on the very path of its Request, and one from the portal itself on a
// path that only ends in the caller's token.
constexpr const char* kFakePortal = R"PY(
import json, sys
import dbus, dbus.lowlevel, dbus.service, dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
address, record, mode, answer = sys.argv[1:5]
bus = dbus.bus.BusConnection(address)

def plain(value):
    if isinstance(value, (dbus.Array, list)):
        if value.signature == 'y':
            return bytes(value).decode(errors='replace')
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Struct, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.UInt32, dbus.Int32)):
        return int(value)
    return str(value)

class Portal(dbus.service.Object):
    def ask(self, method, title, options, sender):
        token = str(options.get('handle_token', 'none'))
        path = '/org/freedesktop/portal/desktop/request/%s/%s' % (
            sender[1:].replace('.', '_'), token)
        with open(record, 'a') as out:
            out.write(json.dumps({'method': method, 'title': str(title),
                                  'options': {str(k): plain(v) for k, v in options.items()}}) + '\n')
        def response(on, uri, code=0):
            results = {'uris': dbus.Array([uri], signature='s')} if code == 0 else {}
            signal = dbus.lowlevel.SignalMessage(on, 'org.freedesktop.portal.Request', 'Response')
            signal.append(dbus.UInt32(code), dbus.Dictionary(results, signature='sv'))
            return signal
        def routed(connection):
            # The bus handles a client's messages in order: once it answered this, what
            # the client sent before is on its way to the caller.
            connection.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus',
                                     'org.freedesktop.DBus', 'GetId', '', ())
        def respond():
            if mode == 'forge':
                forger = dbus.bus.BusConnection(address)
                forged = response(path, 'file:///home/user/.bashrc.syx')
                forged.set_destination(sender)
                forger.send_message(forged)
                routed(forger)
                bus.send_message(response(
                    '/org/freedesktop/portal/desktop/request/1_999/' + token,
                    'file:///home/user/.profile.syx'))
                routed(bus)
            code = {'answer': 0, 'forge': 0, 'cancel': 1, 'fail': 2}[mode]
            bus.send_message(response(path, answer, code))
            return False
        GLib.idle_add(respond)
        return dbus.ObjectPath(path)

    @dbus.service.method('org.freedesktop.portal.FileChooser', in_signature='ssa{sv}',
                         out_signature='o', sender_keyword='sender')
    def OpenFile(self, parent, title, options, sender=None):
        return self.ask('OpenFile', title, options, sender)

    @dbus.service.method('org.freedesktop.portal.FileChooser', in_signature='ssa{sv}',
                         out_signature='o', sender_keyword='sender')
    def SaveFile(self, parent, title, options, sender=None):
        return self.ask('SaveFile', title, options, sender)

portal = Portal(bus, '/org/freedesktop/portal/desktop')
bus.request_name('org.freedesktop.portal.Desktop')
print('ready', flush=True)
GLib.MainLoop().run()
)PY";

// A child process whose standard output is read line by line; ended on destruction.
class Child {
  public:
    // False if the pipe, the spawn or fdopen fails; the child writes its output into the pipe and
    // its errors to /dev/null.
    bool start(const std::vector<std::string>& arguments) {
        int fds[2];
        // Close-on-exec, so the child keeps only the dup2'd copy, as its standard output.
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        // The bus complains of the descriptor limit it may not raise; nothing to see.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // posix_spawn takes argv[0] as a path without searching PATH, which the fixture points at
        // its own folder; callers give full paths.
        const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write end, so readLine sees end of file once the child closes its
        // output.
        close(fds[1]);
        if (error != 0) {
            close(fds[0]);
            // So the destructor signals no process that never started.
            pid = -1;
            return false;
        }
        output = fdopen(fds[0], "r");
        return output != nullptr;
    }
    // The next line, without its end; empty once the program closed its output.
    std::string readLine() {
        // A line longer than 1023 bytes comes back in pieces.
        char buffer[1024];
        if (!output || !std::fgets(buffer, sizeof buffer, output))
            return {};
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    // SIGTERM, then wait to reap it, so no child outlives its case.
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (output)
            std::fclose(output);
    }

  private:
    pid_t pid = -1;
    std::FILE* output = nullptr;
};

// None starts a bus with no portal, NoBus starts no bus, and the rest start the portal script in
// the matching mode.
enum class Portal { None, NoBus, Answer, Forged, Cancel, Fail };

struct Case {
    const char* name;
    Portal portal;
    bool zenity;
    CNewFileSelector::Style style;
    std::string portalAnswer; // a URI
    std::vector<std::string> expectedFiles;
    // Whether exactly one portal call must be recorded; otherwise none may be.
    bool expectPortalCall;
    bool expectZenity;
    bool expectShown;
};

// Receives the selector's end message and keeps what the test checks.
class EndRecorder : public CBaseObject {
  public:
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override {
        if (message != CNewFileSelector::kSelectEndMessage)
            return kMessageUnknown;
        auto* selector = static_cast<CNewFileSelector*>(sender);
        ++ends;
        // Read at the moment of the end message, from the selector that sent it.
        shown = selector->wasDialogShown();
        for (uint32_t i = 0; i < selector->getNumSelectedFiles(); ++i)
            files.emplace_back(selector->getSelectedFile(i));
        return kMessageNotified;
    }
    int ends = 0;
    bool shown = false;
    std::vector<std::string> files;
};

class PortalDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // getenv gives null for an unset variable, which a std::string cannot hold, so "\x01"
        // marks it; TearDown unsets those and restores the rest.
        for (const char* name : {"PATH", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
            saved.emplace_back(name, std::getenv(name) ? std::getenv(name) : "\x01");
        // PATH is the test's own bin folder alone, so the only zenity found is one a case
        // installs.
        setenv("PATH", bin.path.c_str(), 1);
        // Nothing reaches a session bus unless a case sets its own address.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("XDG_RUNTIME_DIR");
        loop = std::make_shared<ManualEventLoop>();
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            if (value == "\x01")
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
    }
    // std::system returns 0 only when python3 imports both modules.
    static bool portalToolsPresent() {
        if (access("/usr/bin/dbus-daemon", X_OK) != 0 || access(kSystemPython, X_OK) != 0)
            return false;
        const std::string check = std::string(kSystemPython) +
                                  " -c 'import dbus.mainloop.glib, gi.repository.GLib' " +
                                  ">/dev/null 2>&1";
        return std::system(check.c_str()) == 0;
    }
    // The script leaves a marker file to show it ran, then prints the answer as its one output
    // line.
    void installZenity(const std::string& answer) {
        const std::string path = bin.file("zenity");
        std::ofstream(path) << "#!/bin/sh\n"
                               "echo ran > '"
                            << files.file("zenity-ran") << "'\nprintf '%s\\n' '" << answer << "'\n";
        chmod(path.c_str(), 0755);
    }
    // One JSON line per recorded call; no file yields no lines.
    std::vector<std::string> portalCalls() const {
        std::ifstream in(files.file("portal-calls"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    test::TempFolder bin;
    test::TempFolder files;
    std::vector<std::pair<std::string, std::string>> saved;
    std::shared_ptr<ManualEventLoop> loop;
};

TEST_F(PortalDialogTest, ThePortalIsAskedFirstThenTheDialogProgramThenTheUserIsToldNothingCan) {
    if (!portalToolsPresent())
        GTEST_SKIP() << "dbus-daemon, or python3 with its dbus and gi modules, is missing "
                        "(packages dbus-daemon, python3-dbus, python3-gi)";
    // The name holds a space; the first case sends it as %20, so the decoded path must equal this
    // one.
    const std::string chosen = files.file("my dots/page.syx");
    const std::string zenityChoice = files.file("from-zenity.txt");
    const CNewFileSelector::Style open = CNewFileSelector::kSelectFile;
    const CNewFileSelector::Style save = CNewFileSelector::kSelectSaveFile;
    // Fields: name, portal, zenity installed, style, portal URI, expected files, portal called,
    // zenity ran, dialog shown. A save answer "export" must gain ".syx"; the forged case must
    // ignore the .bashrc.syx and .profile.syx answers; a failing portal falls back to zenity, a
    // cancelled one does not.
    const Case cases[] = {
        {"portal answers",
         Portal::Answer,
         true,
         open,
         "file://" + files.file("my%20dots/page.syx"),
         {chosen},
         true,
         false,
         true},
        {"portal answers a save name without extension",
         Portal::Answer,
         true,
         save,
         "file://" + files.file("export"),
         {files.file("export.syx")},
         true,
         false,
         true},
        {"forged answers before the portal's own",
         Portal::Forged,
         true,
         save,
         "file://" + files.file("export.syx"),
         {files.file("export.syx")},
         true,
         false,
         true},
        {"cancelled in the portal", Portal::Cancel, true, open, "", {}, true, false, true},
        {"portal cannot show its dialog",
         Portal::Fail,
         true,
         open,
         "",
         {zenityChoice},
         true,
         true,
         true},
        {"bus without a portal", Portal::None, true, open, "", {zenityChoice}, false, true, true},
        {"no bus at all", Portal::NoBus, true, open, "", {zenityChoice}, false, true, true},
        {"nothing can ask", Portal::None, false, open, "", {}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's markers go, so each check sees only this case.
        std::filesystem::remove(files.file("zenity-ran"));
        std::filesystem::remove(files.file("portal-calls"));
        std::filesystem::remove(bin.file("zenity"));
        if (c.zenity)
            installZenity(zenityChoice);
        // Destroyed in reverse order, so the portal ends before its bus at the end of each pass.
        Child bus, portal;
        // Drops the previous pass's address, so the NoBus case finds no bus.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (c.portal != Portal::NoBus) {
            // A bus of the test's own that starts no service by itself.
            const std::string config = files.file("bus.conf");
            // A session bus on a socket under /tmp with EXTERNAL auth and a policy allowing every
            // send, receive and owned name.
            std::ofstream(config) << "<busconfig><type>session</type>"
                                     "<listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                                     "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                     "<allow receive_sender=\"*\"/>"
                                     "<allow own=\"*\"/></policy></busconfig>";
            // --print-address=1 writes the address into the pipe, and readLine takes it as the
            // first line.
            ASSERT_TRUE(bus.start({"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork",
                                   "--nopidfile", "--print-address=1"}));
            const std::string address = bus.readLine();
            ASSERT_FALSE(address.empty());
            setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
            if (c.portal != Portal::None) {
                const std::string script = files.file("portal.py");
                std::ofstream(script) << kFakePortal;
                const char* mode = c.portal == Portal::Answer   ? "answer"
                                   : c.portal == Portal::Forged ? "forge"
                                   : c.portal == Portal::Cancel ? "cancel"
                                                                : "fail";
                ASSERT_TRUE(portal.start({kSystemPython, script, address,
                                          files.file("portal-calls"), mode, c.portalAnswer}));
                // Waits until the portal has requested its name, so the selector's call cannot
                // come first.
                ASSERT_EQ(portal.readLine(), "ready");
            }
        }
        // CNewFileSelector::create() without a frame takes the default loop.
        setDefaultEventLoop(loop);
        CNewFileSelector* selector = CNewFileSelector::create(nullptr, c.style);
        selector->setTitle("Choose a message file");
        selector->addFileExtension(CFileExtension("Text files(.txt)", "txt"));
        CFileExtension syx("SysEx files(.syx)", "syx");
        selector->addFileExtension(syx);
        selector->setDefaultExtension(syx);
        if (c.style == save)
            selector->setDefaultSaveName("sytemexclusive.syx");
        auto* recorder = new EndRecorder;
        // run() must succeed even when nothing can show a dialog; the outcome comes through the
        // end message.
        ASSERT_TRUE(selector->run(recorder));
        // The test lets go of the selector right after run(); the end message must still come.
        selector->forget();
        // Turns the loop until the end message arrives, with 10000 as the limit.
        EXPECT_TRUE(loop->runUntil([&] { return recorder->ends > 0; }, 10000));
        setDefaultEventLoop(nullptr);
        // Exactly one end message, even when three Responses arrive in the forged case.
        EXPECT_EQ(recorder->ends, 1);
        EXPECT_EQ(recorder->files, c.expectedFiles);
        EXPECT_EQ(recorder->shown, c.expectShown);
        EXPECT_EQ(std::filesystem::exists(files.file("zenity-ran")), c.expectZenity);
        const std::vector<std::string> calls = portalCalls();
        // A rejected, cancelled or failed answer must not lead to a second portal call.
        ASSERT_EQ(calls.size(), c.expectPortalCall ? 1u : 0u);
        if (c.expectPortalCall) {
            const std::string& call = calls[0];
            EXPECT_NE(call.find(c.style == save ? "\"method\": \"SaveFile\""
                                                : "\"method\": \"OpenFile\""),
                      std::string::npos)
                << call;
            EXPECT_NE(call.find("\"title\": \"Choose a message file\""), std::string::npos);
            // The preselected type first, both offered.
            EXPECT_NE(call.find("\"current_filter\": [\"SysEx files(.syx)\", [[0, \"*.syx\"]]]"),
                      std::string::npos)
                << call;
            // In the portal's filter lists, 0 marks a glob pattern rather than a MIME type.
            EXPECT_NE(call.find("[\"Text files(.txt)\", [[0, \"*.txt\"]]]"), std::string::npos);
            if (c.style == save) {
                EXPECT_NE(call.find("\"current_name\": \"sytemexclusive.syx\""), std::string::npos);
            }
        }
        recorder->forget();
    }
}

TEST(PortalRequestPath, TheCallersUniqueNameAndTheTokenNameTheRequest) {
    // The unique name loses its ':' and its dots become underscores: ":1.42" gives "1_42".
    EXPECT_EQ(requestPathOf(":1.42", "lumigui7_1"),
              "/org/freedesktop/portal/desktop/request/1_42/lumigui7_1");
    EXPECT_EQ(requestPathOf(":1.2.3", "t"), "/org/freedesktop/portal/desktop/request/1_2_3/t");
    // A name that is not unique, a bare ':' or an empty token gives no path.
    EXPECT_EQ(requestPathOf("org.example.Name", "t"), "");
    EXPECT_EQ(requestPathOf(":", "t"), "");
    EXPECT_EQ(requestPathOf(":1.42", ""), "");
}

TEST(PortalFileUri, OnlyLocalFileUrisArePathsAndTheyArePercentDecoded) {
    EXPECT_EQ(pathFromFileUri("file:///home/u/a%20b.syx"), "/home/u/a b.syx");
    // No file's name holds a '/': decoded, it would name another folder.
    EXPECT_EQ(pathFromFileUri("file:///home/u/a%2F..%2F..%2Fetc%2Fpasswd"), "");
    EXPECT_EQ(pathFromFileUri("file:///home/u/a%2fb.syx"), "");
    // A query and a fragment are no part of the path; encoded, '?' and '#' are.
    EXPECT_EQ(pathFromFileUri("file:///home/u/page.syx?x=/etc/passwd"), "/home/u/page.syx");
    EXPECT_EQ(pathFromFileUri("file:///home/u/page.syx#top"), "/home/u/page.syx");
    EXPECT_EQ(pathFromFileUri("file:///home/u/a%3Fb%23c.syx"), "/home/u/a?b#c.syx");
    // An escape without two hex digits stays as written, as does a trailing '%' below.
    EXPECT_EQ(pathFromFileUri("file:///tmp/x%2"), "/tmp/x%2");
    // "localhost" counts as this machine; any other host is refused below.
    EXPECT_EQ(pathFromFileUri("file://localhost/tmp/x.txt"), "/tmp/x.txt");
    // Each escaped byte is decoded alone, so a multi-byte UTF-8 name comes back whole.
    EXPECT_EQ(pathFromFileUri("file:///tmp/%E3%83%9A.txt"), "/tmp/\xE3\x83\x9A.txt");
    EXPECT_EQ(pathFromFileUri("file:///tmp/100%"), "/tmp/100%");
    // An encoded NUL makes the whole URI yield no path.
    EXPECT_EQ(pathFromFileUri("file:///tmp/a%00b"), "");
    EXPECT_EQ(pathFromFileUri("file://server/share/x.txt"), "");
    EXPECT_EQ(pathFromFileUri("sftp://host/x.txt"), "");
    EXPECT_EQ(pathFromFileUri("file:"), "");
}

} // namespace
} // namespace lumigui
