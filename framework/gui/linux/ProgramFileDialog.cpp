#include "DialogProgram.h"
#include "FileDialog.h"

namespace lumigui {
namespace {

// The desktop's dialog program as a child process (see DialogProgram.h).
class ProgramFileDialog : public IPlatformFileDialog {
  public:
    bool open(const CNewFileSelector& selector, EventLoopPtr loop, Done done) override {
        const DialogRequest request = dialogRequestFor(selector);
        const std::vector<std::string> arguments = dialogArguments(request);
        if (arguments.empty())
            return false;
        return process.start(
            arguments, std::move(loop),
            [request, done = std::move(done)](int exitCode, const std::string& output) {
                done(exitCode == 0 ? parseDialogAnswer(output, request)
                                   : std::vector<std::string>{});
            });
    }

  private:
    DialogProcess process;
};

} // namespace

std::unique_ptr<IPlatformFileDialog> createPlatformFileDialog() {
    return std::make_unique<ProgramFileDialog>();
}

} // namespace lumigui
