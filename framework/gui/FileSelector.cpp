#include "FileSelector.h"

#include "FileDialog.h"
#include "Frame.h"

namespace lumigui {

const IdStringPtr CNewFileSelector::kSelectEndMessage = "CNewFileSelector Select End Message";

CFileExtension::CFileExtension(std::string d, std::string e, std::string m, int32_t, const char*)
    : description(std::move(d)), extension(std::move(e)), mimeType(std::move(m)) {}

struct CNewFileSelector::Platform {
    std::unique_ptr<IPlatformFileDialog> dialog = createPlatformFileDialog();
};

CNewFileSelector::CNewFileSelector(EventLoopPtr loop, Style s)
    : eventLoop(std::move(loop)), style(s) {}

CNewFileSelector::~CNewFileSelector() {
    delete platform;
}

CNewFileSelector* CNewFileSelector::create(CFrame* frame, Style style) {
    return new CNewFileSelector(frame ? frame->getEventLoop() : defaultEventLoop(), style);
}

void CNewFileSelector::addFileExtension(const CFileExtension& extension) {
    extensions.push_back(extension);
}

void CNewFileSelector::setDefaultExtension(const CFileExtension& extension) {
    for (size_t i = 0; i < extensions.size(); ++i)
        if (extensions[i] == extension) {
            defaultExtension = static_cast<int32_t>(i);
            return;
        }
    extensions.push_back(extension);
    defaultExtension = static_cast<int32_t>(extensions.size() - 1);
}

const char* CNewFileSelector::getSelectedFile(uint32_t index) const {
    return index < selected.size() ? selected[index].c_str() : nullptr;
}

bool CNewFileSelector::run(CBaseObject* target) {
    if (running)
        return false;
    running = true;
    selected.clear();
    // Held until the end message has gone out, whatever the caller does meanwhile.
    remember();
    delegate = SharedPointer<CBaseObject>(target);

    delete platform;
    platform = new Platform;
    if (!eventLoop || !platform->dialog ||
        !platform->dialog->open(*this, eventLoop,
                                [this](std::vector<std::string> paths, bool shown) {
                                    finish(std::move(paths), shown);
                                })) {
        // No dialog, or it could not open: the selector ends with no file. With a loop
        // the end comes from it, as it would after a real dialog.
        if (eventLoop) {
            auto pending = std::make_shared<uint64_t>(0);
            EventLoopPtr loop = eventLoop;
            *pending = loop->addTimer(1, [this, loop, pending] {
                loop->removeTimer(*pending);
                finish({}, false);
            });
            if (*pending)
                return true;
        }
        finish({}, false);
    }
    return true;
}

void CNewFileSelector::finish(std::vector<std::string> paths, bool shown) {
    if (!running)
        return;
    running = false;
    dialogShown = shown;
    selected = std::move(paths);
    // Adopts the reference taken in run(): it goes when the message has been sent.
    SharedPointer<CNewFileSelector> self = SharedPointer<CNewFileSelector>::adopt(this);
    SharedPointer<CBaseObject> target = std::move(delegate);
    delegate = {};
    if (target)
        target->notify(this, kSelectEndMessage);
}

} // namespace lumigui
