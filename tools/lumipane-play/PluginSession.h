#pragma once
// The LUMIPANE plug-in as lumipane-play hosts it: the module loaded from its
// bundle, processor and controller created and connected, processing set up at
// 44.1 kHz in blocks of up to 512 samples, and the editor's side of the message
// protocol played by the player so that it can read the engine's frames.

#include "Commands.h"
#include "DisplayEngine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Steinberg {
class IPlugView;
}

namespace lumipane::play {

inline constexpr int kBlockSamples = 512;

// The controller's MIDI mapping: parameter IDs for CC 7, CC 11 and program
// change (controller number 130) per channel, asked once as a host does.
inline constexpr int kProgramChangeController = 130;

class PluginSession {
  public:
    // Loads the bundle (or module binary) and prepares processing. Null with
    // the reason in `error` when the plug-in cannot be loaded or set up.
    static std::unique_ptr<PluginSession> open(const std::string& bundlePath, bool realtime,
                                               std::string& error);
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    // Sends "GUIEditor:openGUI" and keeps the engine address the processor
    // answers with; false when no address came back.
    bool openDisplay();
    // Sends "GUIEditor:closeGUI" for the display openDisplay opened, so that the
    // plug-in's own editor can take over; engine() stays valid.
    void closeDisplay();

    // The controller's view "editor" (one reference for the caller), null when it
    // makes none.
    Steinberg::IPlugView* createEditorView();
    // Once the editor has opened: the engine address its opening brought, and from
    // now on the editor draws the frames; a capture moves the editor's clock to the
    // song time with `advance` (milliseconds to move on) instead of standing in for
    // its timer. False when the processor sent no address.
    using EditorClock = std::function<void(uint32_t milliseconds)>;
    bool followEditor(EditorClock advance);
    // The engine record whose address the processor sent; valid while open.
    const DisplayEngine& engine() const { return *engineRecord; }

    // A command as the editor sends it ("GUIEditor:gbValueChange").
    void sendCommand(Command command, double value);

    // Events and parameter changes for the next block, at sample offsets from
    // its start. Each returns false when the block's lists are full.
    bool addNoteOn(int channel, int key, int velocity, int offset);
    bool addSysex(const uint8_t* bytes, uint32_t size, int offset);
    // A controller (7, 11) or program change (130) mapped to its parameter;
    // true also when the mapping names no parameter (the data is dropped).
    bool addMappedController(int channel, int controller, int value, int offset);
    bool blockIsEmpty() const;

    // Runs one process call of `samples` (1..kBlockSamples) with what was added.
    bool process(int samples);

    // The display at `songMillis` (not earlier than the last capture): one tick of
    // the editor timer, by the player or by the editor itself, makes the processor
    // capture a frame into its ring; returns the newest one. Without the editor,
    // every captured frame is marked as drawn.
    DisplayFrame captureFrame(int64_t songMillis);

  private:
    PluginSession();
    struct Impl;
    std::unique_ptr<Impl> impl;
    const DisplayEngine* engineRecord = nullptr;
};

// The folders the plug-in is looked for in when no path is given, in order: the
// build folder above the program (<build>/bin/lumipane-play next to
// <build>/LUMIPANE.vst3), the program's own folder (as the Windows archive has
// it), <prefix>/lib/vst3 for a program in <prefix>/bin (the Debian package),
// then `pluginFolders` (the folders of installed plug-ins), each folder once.
std::vector<std::string> bundleFolders(const std::string& programPath,
                                       const std::vector<std::string>& pluginFolders);

// LUMIPANE.vst3 in the first of `folders` that holds it; empty when none does.
std::string findBundle(const std::vector<std::string>& folders);

} // namespace lumipane::play
