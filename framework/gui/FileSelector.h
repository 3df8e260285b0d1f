#pragma once
// The platform's file open and save dialogs. A selector runs without blocking the host
// and ends by sending its delegate `kSelectEndMessage`, exactly once, whatever happened.

#include "BaseObject.h"
#include "EventLoop.h"

#include <string>
#include <vector>

namespace lumigui {

class CFrame;

class CFileExtension {
  public:
    CFileExtension(std::string description, std::string extension, std::string mimeType = {},
                   int32_t macType = 0, const char* uti = nullptr);
    const std::string& getDescription() const { return description; }
    const std::string& getExtension() const { return extension; }
    const std::string& getMimeType() const { return mimeType; }
    bool operator==(const CFileExtension& o) const { return extension == o.extension; }

  private:
    std::string description;
    std::string extension;
    std::string mimeType;
};

class CNewFileSelector : public CBaseObject {
  public:
    enum Style { kSelectFile, kSelectSaveFile };
    // Compared by address, like every message.
    static const IdStringPtr kSelectEndMessage;

    // The selector's events run on `frame`'s event loop (or the default loop).
    static CNewFileSelector* create(CFrame* frame = nullptr, Style style = kSelectFile);

    void setTitle(const std::string& t) { title = t; }
    void setAllowMultiFileSelection(bool state) { multiple = state; }
    void addFileExtension(const CFileExtension& extension);
    // The type preselected in the dialog; added to the list when it is not there yet.
    void setDefaultExtension(const CFileExtension& extension);
    void setDefaultSaveName(const std::string& name) { defaultSaveName = name; }
    void setInitialDirectory(const std::string& folder) { initialDirectory = folder; }

    // Starts the dialog; `delegate` gets the end message. The selector keeps itself and
    // the delegate alive until then. False when it is already running.
    bool run(CBaseObject* delegate);
    bool isRunning() const { return running; }

    uint32_t getNumSelectedFiles() const { return static_cast<uint32_t>(selected.size()); }
    const char* getSelectedFile(uint32_t index) const;
    // False when the run ended because no dialog could be shown at all, so the caller
    // can tell the user why nothing happened.
    bool wasDialogShown() const { return dialogShown; }

    // What the dialog is asked for, read by the platform layer.
    Style getStyle() const { return style; }
    const std::string& getTitle() const { return title; }
    bool getAllowMultiFileSelection() const { return multiple; }
    const std::vector<CFileExtension>& getFileExtensions() const { return extensions; }
    // Index of the default type in getFileExtensions(), or -1.
    int32_t getDefaultExtensionIndex() const { return defaultExtension; }
    const std::string& getDefaultSaveName() const { return defaultSaveName; }
    const std::string& getInitialDirectory() const { return initialDirectory; }

    // Called by the platform layer once with the chosen paths (none when cancelled).
    void finish(std::vector<std::string> paths, bool shown = true);

  private:
    CNewFileSelector(EventLoopPtr loop, Style style);
    ~CNewFileSelector() override;
    friend class CBaseObject;

    EventLoopPtr eventLoop;
    Style style;
    std::string title;
    bool multiple = false;
    std::vector<CFileExtension> extensions;
    int32_t defaultExtension = -1;
    std::string defaultSaveName;
    std::string initialDirectory;
    std::vector<std::string> selected;
    bool running = false;
    bool dialogShown = true;
    SharedPointer<CBaseObject> delegate;
    struct Platform;
    Platform* platform = nullptr;
};

} // namespace lumigui
