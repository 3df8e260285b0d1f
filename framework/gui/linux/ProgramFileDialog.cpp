#include "DialogProgram.h"
#include "FileDialog.h"
#include "PortalFileDialog.h"

namespace lumigui {
namespace {

// The desktop's file chooser portal where it answers; else the desktop's dialog program
// as a child process (see DialogProgram.h); else the selector is told that nothing could
// ask for a file.
class ProgramFileDialog : public IPlatformFileDialog {
  public:
    bool open(const CNewFileSelector& selector, EventLoopPtr loop, Done done) override {
        request = dialogRequestFor(selector);
        onDone = std::move(done);
        eventLoop = loop;
        if (portal.start(
                request, std::move(loop),
                [this](PortalFileRequest::Outcome outcome, std::vector<std::string> paths) {
                    onPortalEnd(outcome, std::move(paths));
                }))
            return true;
        const bool started = startProgram();
        if (!started)
            onDone = nullptr;
        return started;
    }

  private:
    bool startProgram() {
        const std::vector<std::string> arguments = dialogArguments(request);
        if (arguments.empty())
            return false;
        return process.start(arguments, eventLoop, [this](int exitCode, const std::string& output) {
            Done done = std::move(onDone);
            onDone = nullptr;
            done(exitCode == 0 ? parseDialogAnswer(output, request) : std::vector<std::string>{},
                 true);
        });
    }

    void onPortalEnd(PortalFileRequest::Outcome outcome, std::vector<std::string> paths) {
        if (outcome == PortalFileRequest::Outcome::Unavailable && startProgram())
            return;
        Done done = std::move(onDone);
        onDone = nullptr;
        done(std::move(paths), outcome == PortalFileRequest::Outcome::Answered);
    }

    DialogRequest request;
    EventLoopPtr eventLoop;
    Done onDone;
    // Declared last, so they go first: a dialog still open ends before what it reports to.
    PortalFileRequest portal;
    DialogProcess process;
};

} // namespace

std::unique_ptr<IPlatformFileDialog> createPlatformFileDialog() {
    return std::make_unique<ProgramFileDialog>();
}

} // namespace lumigui
