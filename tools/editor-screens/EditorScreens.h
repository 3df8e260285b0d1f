#pragma once
// The plug-in's editor opened off-screen on an engine record of its own, with no host:
// the record is driven with the engine's own block and capture functions, and each
// frame goes through the editor exactly as a timer tick's relay would hand it over.
// The screenshot program and the editor benchmark use it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EngineGuard.h"
#include "MainVSTGUIEditor.h"
#include "OffscreenDriver.h"

namespace lumipane::screens {

class OffscreenEditor {
  public:
    // Bitmaps are read from `resourceFolder`.
    explicit OffscreenEditor(const std::string& resourceFolder);
    ~OffscreenEditor();
    OffscreenEditor(const OffscreenEditor&) = delete;
    OffscreenEditor& operator=(const OffscreenEditor&) = delete;

    GuardedEngine& engine() { return record; }
    MainVSTGUIEditor& editor() { return *view; }
    lumigui::OffscreenDriver& driver() { return *offscreen; }

    // Shows the screen and settings now in the record, and redraws everything.
    void showRecordScreen();
    // One block of `samples` with note-ons (channel, velocity) and SysEx messages.
    void playBlock(int samples, const std::vector<std::pair<int, float>>& notes,
                   const std::vector<std::vector<uint8_t>>& messages = {});
    // One timer tick's work: capture a frame, draw it, paint what changed; returns the
    // number of areas painted.
    size_t tick();
    bool savePng(const std::string& path) const { return offscreen->savePng(path); }

  private:
    GuardedEngine record;
    MainVSTGUIEditor* view = nullptr;
    std::unique_ptr<lumigui::OffscreenDriver> offscreen;
};

// One block of `samples` run on `record` under its lock, with note-ons (channel,
// velocity) and whole SysEx messages, all at the block's start.
void playBlock(GuardedEngine& record, int samples, const std::vector<std::pair<int, float>>& notes,
               const std::vector<std::vector<uint8_t>>& messages = {});

// A dot-page message of the R-Format for page 0..9 with these 16 rows (bit 15 left).
std::vector<uint8_t> dotPageMessage(int page, const uint32_t (&rows)[kPageRows]);

} // namespace lumipane::screens
