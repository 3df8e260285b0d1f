/*
 * A test editor that counts every open() call but builds its view only when failOpen is clear and
 * no frame exists: a coloured frame holding a box with a kick button, plus a text edit, both
 * reporting to the editor. open() then returns true even when the platform frame fails, leaving
 * that result in platformOpened, and starts idle ticks; close() releases the frame, so a later
 * open can build again. The editor's result for each timer message and each control's tag and
 * value are kept for the tests.
 */
#pragma once
// A small editor on the editor base, for the tests that host it.

#include "KickButton.h"
#include "TextEdit.h"
#include "VSTGUIEditor.h"

#include <functional>
#include <vector>

namespace lumigui::test {

class SampleEditor : public VSTGUIEditor, public IControlListener {
  public:
    SampleEditor() : VSTGUIEditor(nullptr, &editorSize()) {}
    // One size shared by every SampleEditor; its address goes to the base.
    static Steinberg::ViewRect& editorSize() {
        static Steinberg::ViewRect size{0, 0, 480, 288};
        return size;
    }

    bool open(void* parent, const PlatformType& type) override {
        ++opens;
        if (failOpen || frame)
            return false;
        frame = new CFrame(CRect(0, 0, 480, 288), this);
        frame->setBackgroundColor(CColor{219, 113, 35, 255});
        auto* box = new CViewContainer(CRect(100, 100, 200, 150));
        box->setBackgroundColor(CColor{58, 79, 211, 255});
        button = new CKickButton(CRect(0, 0, 100, 50), this, 0x10008001, nullptr);
        box->addView(button);
        frame->addView(box);
        edit = new CTextEdit(CRect(45, 139, 95, 155), this, 0x10001102, "");
        frame->addView(edit);
        platformOpened = frame->open(parent, type);
        setIdleRate(33);
        return true;
    }
    void close() override {
        if (frame) {
            frame->forget();
            frame = nullptr;
        }
    }
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override {
        const CMessageResult result = VSTGUIEditor::notify(sender, message);
        if (message == CVSTGUITimer::kMsgTimer)
            tickResults.push_back(result);
        return result;
    }
    void valueChanged(CControl* control) override {
        reports.emplace_back(control->getTag(), control->getValue());
    }

    bool failOpen = false;
    bool platformOpened = false;
    int opens = 0;
    CKickButton* button = nullptr;
    CTextEdit* edit = nullptr;
    std::vector<CMessageResult> tickResults;
    std::vector<std::pair<int32_t, float>> reports;
};

} // namespace lumigui::test
