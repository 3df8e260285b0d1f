// CNewFileSelector's dialog on Windows. The shell's dialog is modal and runs its own
// message loop; it is shown from a timer tick of the selector's loop, so open() returns
// at once and the answer comes from the loop, as on every platform.
#include "FileDialog.h"
#include "Win32FileDialog.h"

#include <windows.h>

namespace lumigui {
namespace {

class Win32PlatformFileDialog : public IPlatformFileDialog {
  public:
    ~Win32PlatformFileDialog() override {
        // A dialog not shown yet never will be; one on screen can only end by the user,
        // so its answer is dropped.
        state->abandoned = true;
        state->stop();
    }

    bool open(const CNewFileSelector& selector, EventLoopPtr loop, Done done) override {
        if (!loop || state->timer)
            return false;
        state->loop = loop;
        state->timer =
            loop->addTimer(1, [state = state, request = toWin32(dialogRequestFor(selector)),
                               done = std::move(done)] {
                // One tick only: the dialog runs once.
                if (!state->stop())
                    return;
                // Modal to the window the user works in: the host's, holding the editor.
                std::vector<std::string> paths = runWin32FileDialog(request, GetActiveWindow());
                if (!state->abandoned)
                    done(std::move(paths), true);
            });
        if (!state->timer)
            state->loop = nullptr;
        return state->timer != 0;
    }

  private:
    static Win32DialogRequest toWin32(const DialogRequest& r) {
        Win32DialogRequest w;
        w.save = r.save;
        w.multiple = r.multiple;
        w.title = r.title;
        for (const DialogType& t : r.types)
            w.types.push_back({t.description, t.extension});
        w.defaultSaveName = r.defaultSaveName;
        w.initialDirectory = r.initialDirectory;
        return w;
    }

    // Shared with the pending tick, which may outlive the dialog object. It holds the
    // loop only while the tick is pending.
    struct State {
        EventLoopPtr loop;
        uint64_t timer = 0;
        bool abandoned = false;
        // Removes the pending tick; false when there was none.
        bool stop() {
            if (!timer)
                return false;
            const EventLoopPtr keep = std::move(loop);
            keep->removeTimer(timer);
            timer = 0;
            return true;
        }
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace

std::unique_ptr<IPlatformFileDialog> createPlatformFileDialog() {
    return std::make_unique<Win32PlatformFileDialog>();
}

} // namespace lumigui
