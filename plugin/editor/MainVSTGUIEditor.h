#pragma once
// The plug-in's editor: a 480 x 288 window that emulates the module's LCD. It builds
// the view tree, paces the display with its 33 ms timer, is the listener of every
// control, and is the editor end of the message protocol (the controller relays the
// processor's messages to it through EditorRelay).

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "Control.h"
#include "DisplayEngine.h"
#include "EditorRelay.h"
#include "VSTGUIEditor.h"

namespace lumipane {

struct EngineSnapshot;

class MainVSTGUIEditor : public lumigui::VSTGUIEditor,
                         public lumigui::IControlListener,
                         public EditorRelay {
  public:
    // The view classes of the editor (each in a header of its own).
    class SWBG;
    class ContDisplayItem;
    class ContDisplay;
    class ContFrame;
    class DotMatrixItem;
    class MainView1;
    class MainView2;
    class MenuView1;
    class MenuView2;
    class EditorView1;
    class CreditView;

    static constexpr int kWidth = 480;
    static constexpr int kHeight = 288;

    explicit MainVSTGUIEditor(Steinberg::Vst::EditController* controller);
    ~MainVSTGUIEditor() override;

    // VSTGUIEditor
    bool open(void* parent, const lumigui::PlatformType& platformType) override;
    void close() override;
    lumigui::CMessageResult notify(lumigui::CBaseObject* sender,
                                   lumigui::IdStringPtr message) override;
    // IControlListener
    void valueChanged(lumigui::CControl* control) override;

    // EditorRelay: what the controller hands on from the processor.
    bool isOpen() const override { return announcedOpen; }
    void attachEngine(DisplayEngine* engine) override;
    bool readPendingFrames(std::vector<DisplayFrame>& frames) override;
    void drawFrames(const std::vector<DisplayFrame>& frames) override;
    void refreshDisplay() override;
    void onValueUpdate(int32_t tag) override;
    // The engine record is going away: stop reading it.
    void detachEngine() override;
    // An export failed: the desktop's message box says so (the notice below without one).
    void onFileError(int32_t tag, const std::string& path, const std::string& reason) override;

    // Reads and draws every captured frame not yet read, as a timer tick does for
    // this view alone.
    void drawPendingFrames();

    // Sends "GUIEditor:gbValueChange" with a command's tag (with or without the
    // control bit) and value; a command that changes what the state saves marks the
    // host's project changed.
    void sendValueChange(int32_t tag, float value);
    void sendValueChange(Command command, float value) { sendValueChange(tagOf(command), value); }
    // Opens the file dialog of a file action.
    void openFileDialog(FileAction action);

    // The engine's settings and what the screens show, copied under the engine's lock;
    // false while no engine is attached.
    bool readEngine(EngineSnapshot& snapshot) const;

    DisplayEngine* getEngine() const { return engine; }
    SWBG* getBacklight() const { return backlight; }
    ContDisplay* getDisplay() const { return display; }
    lumigui::CView* getGlassOverlay() const { return glassOverlay; }
    ContFrame* getNavigation() const { return navigation; }
    // The file tag of the dialog now running, 0 while none runs.
    int32_t getPendingFileTag() const { return pendingFile ? tagOf(*pendingFile) : 0; }
    // The text of the notice drawn over the editor when the desktop can neither ask for
    // a file nor show a message box; empty while none is shown.
    std::string getNotice() const;

  private:
    void buildViews();
    void sendMessageId(const char* messageId);
    void setBacklightColor(int32_t lcdColor);
    // Makes the whole editor redraw through the overlay that covers it.
    void redrawWholeEditor();
    // Calls applySettings of the current display item with a fresh snapshot.
    void applyCurrentItem();
    // The navigation strip's controls and the credit view's return button; false when
    // `command` is none of them.
    bool applyNavigation(Command command, float value);
    // Every other control of the editor.
    void dispatchControl(lumigui::CControl* control, Command command, float value);
    // The text message field: what the user typed becomes the engine's text message.
    void takeTextEntry(lumigui::CControl* field);
    void sendFileSelect(const char* path);
    // The user changed what the state saves (never for what the host's MIDI changes).
    void markProjectChanged();
    // A dialog ended: sends the chosen file, or tells the user that no dialog could open.
    void onFileDialogEnd(lumigui::CBaseObject* selector);
    // Draws `text` over the editor until it is clicked.
    void showNotice(const std::string& text);

    DisplayEngine* engine = nullptr;
    SWBG* backlight = nullptr;
    ContDisplay* display = nullptr;
    lumigui::CView* glassOverlay = nullptr;
    ContFrame* navigation = nullptr;
    // The file action of the dialog now running.
    std::optional<FileAction> pendingFile;
    // The export this view last asked for: a failure is told by the view that asked.
    std::optional<FileAction> pendingExport;
    std::string exportPath;
    // The file dialog now running, compared by address only; it keeps itself alive.
    lumigui::CBaseObject* runningSelector = nullptr;
    // Frames copied out of the ring under the lock, drawn after it is released.
    std::vector<DisplayFrame> pendingFrames;
    // A click is never turned into a command or a dialog once teardown has begun.
    bool closing = false;
    // "GUIEditor:openGUI" was sent and its "GUIEditor:closeGUI" not yet. Read by the
    // controller's relay on whatever thread a host restores from.
    std::atomic<bool> announcedOpen{false};
    // The thread that opened the frame: the only one that may touch its views. A refresh
    // asked for on any other (a host restoring a project from a worker) waits for the
    // next timer tick.
    std::atomic<std::thread::id> uiThread{};
    std::atomic<bool> refreshPending{false};
};

// Builds an editor for `controller` and names it as the relay; installed as the
// controller's editor factory.
Steinberg::IPlugView* createEditorView(class MainVSTController& controller, EditorRelay*& relay);

} // namespace lumipane
