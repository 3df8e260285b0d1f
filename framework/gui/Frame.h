#pragma once
// The root of a view tree: it records areas to redraw, paints them, routes input from
// the platform, holds the focus view and one modal view (a pop-up menu).

#include "EventLoop.h"
#include "PlatformFrame.h"
#include "ViewContainer.h"

#include <memory>
#include <vector>

namespace lumigui {

// The editor that owns a frame.
class VSTGUIEditorInterface {
  public:
    virtual ~VSTGUIEditorInterface() = default;
    // The host's loop the frame's window and timers run on; null for the default loop.
    virtual EventLoopPtr getEventLoop() const { return nullptr; }
};

class CFrame : public CViewContainer {
  public:
    CFrame(const CRect& size, VSTGUIEditorInterface* editor = nullptr);
    ~CFrame() override;

    CFrame* asFrame() const override { return const_cast<CFrame*>(this); }
    VSTGUIEditorInterface* getEditor() const { return editor; }

    // Shows the frame in the window `parent` through the platform layer.
    bool open(void* parent, PlatformType type = PlatformType::kDefaultNative);
    // Lets the off-screen driver stand in for a window; not owned.
    void setPlatformFrame(IPlatformFrame* platformFrame);
    // Tears the tree down (nothing is reported on the way) and drops the caller's reference.
    void close();
    bool isClosing() const { return closing; }

    // Device pixels per view unit (the host's content scale). Views, areas and events
    // stay in view units; the platform draws and reads input at this scale. Factors
    // outside kMinScaleFactor to kMaxScaleFactor (or not numbers) are refused.
    static constexpr double kMinScaleFactor = 0.5;
    static constexpr double kMaxScaleFactor = 4.0;
    bool setScaleFactor(double factor);
    double getScaleFactor() const { return scaleFactor; }
    // The frame's size in device pixels at its scale factor.
    CRect getPixelSize() const;

    void setEventLoop(EventLoopPtr loop) { eventLoop = std::move(loop); }
    // The loop that timers and child processes of this frame use.
    EventLoopPtr getEventLoop() const;

    // Focus: the view that gets keys. Clearing it ends a text entry.
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }

    // A view drawn above everything and getting all input until it is ended. Takes a
    // reference; coordinates are the frame's.
    void setModalView(CView* view);
    CView* getModalView() const { return modalView.get(); }
    // Ends the modal view without any report.
    void endModalView();

    // Marks dirty views for redraw and lets the platform paint.
    void idle();
    void invalidRect(const CRect& rect) override;
    bool hasPendingAreas() const { return !pendingAreas.empty(); }
    const std::vector<CRect>& pendingAreaList() const { return pendingAreas; }
    // Paints every recorded area bottom-up and forgets them; returns what was painted.
    std::vector<CRect> paintPendingAreas(CDrawContext& context);
    // Paints `area` regardless of what was recorded (exposed windows, full snapshots).
    void paintArea(CDrawContext& context, const CRect& area);
    void paintAreas(CDrawContext& context, const std::vector<CRect>& areas);

    // Input from the platform, in frame coordinates.
    CMouseEventResult platformOnMouseDown(CPoint where, const CButtonState& buttons);
    CMouseEventResult platformOnMouseUp(CPoint where, const CButtonState& buttons);
    CMouseEventResult platformOnMouseMoved(CPoint where, const CButtonState& buttons);
    void platformOnMouseCancel();
    bool platformOnKeyDown(const CKeyEvent& key);
    bool platformOnKeyUp(const CKeyEvent& key);

    // Called by containers before a view leaves the tree.
    void onViewRemoved(CView* view);

  private:
    void tearDown();
    // Tells the platform when the keys start or stop being wanted.
    void updateKeyboard();

    VSTGUIEditorInterface* editor;
    EventLoopPtr eventLoop;
    std::unique_ptr<IPlatformFrame> ownedPlatform;
    IPlatformFrame* platform = nullptr;
    CView* focusView = nullptr;
    SharedPointer<CView> modalView;
    bool modalHasMouse = false;
    bool keyboardWanted = false;
    bool closing = false;
    bool tornDown = false;
    double scaleFactor = 1.0;
    std::vector<CRect> pendingAreas;
};

} // namespace lumigui
