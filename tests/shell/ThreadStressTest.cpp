// One instance driven from two threads the way a host does: processing blocks
// with dense MIDI and display messages on one, the editor's and host's UI
// traffic on the other (commands, timer ticks, editor open and close, file
// imports and exports, state saves and loads). Run under ThreadSanitizer, it
// shows that the two threads never touch the engine unguarded.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Commands.h"
#include "EngineGuard.h"
#include "IOffscreenPlugView.h"
#include "ParameterChanges.h"
#include "PluginHarness.h"
#include "SysexCodec.h"
#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"

namespace lumipane::test {
namespace {

TEST(ThreadStress, ProcessingAndUiTrafficShareTheEngineSafely) {
    auto module = loadBundle();
    ASSERT_TRUE(module);
    PluginHarness plugin(*module, 44100.0, 256);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumipane-stress-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string pageFile = (folder / "page.syx").string();
    const std::string textFile = (folder / "text.txt").string();

    DisplayEngine sender;
    for (int page = 0; page < kPageCount; ++page)
        for (int r = 0; r < kPageRows; ++r)
            sender.dotPages[page][r] = uint32_t(0x0F0F << (r % 4)) & 0xFFFF;
    std::vector<std::vector<uint8_t>> pages;
    for (int page = 0; page < kPageCount; ++page) {
        sender.editPage = page;
        encodePageMessage(sender);
        pages.emplace_back(sender.pageMessage, sender.pageMessage + kPageMessageSize);
    }
    const std::vector<uint8_t> text = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 'T',
                                       'H',  'R',  'E',  'A',  'D',  'S',  ' ',  'A',  'T',
                                       ' ',  'W',  'O',  'R',  'K',  0x00, 0xF7};
    const std::vector<uint8_t> yamahaText = {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0x41, 0xF7};

    // Both sides keep going until each has done its share, so the two really
    // overlap whatever the scheduler does.
    constexpr int kBlocks = 3000;
    constexpr int kUiRounds = 300;
    std::atomic<int> uiRounds{0};
    std::atomic<bool> processingDone{false};
    std::thread processing([&] {
        for (int block = 0; block < kBlocks || uiRounds.load() < kUiRounds; ++block) {
            for (int i = 0; i < 24; ++i)
                plugin.events().addNoteOn((block + i) % 16, 0.05f * float(i % 20), i * 10);
            plugin.events().addSysex(pages[size_t(block % kPageCount)], 20);
            plugin.events().addSysex(block % 3 ? text : yamahaText, 120);
            plugin.changes().add(channelParameterId(block % 16, kVolumeController),
                                 double(block % 128) / 127.0);
            plugin.changes().add(channelParameterId(block % 16, kExpressionController), 0.75);
            plugin.changes().add(channelParameterId(block % 16, kProgramChangeController),
                                 double(block % 128) / 127.0);
            if (block % 97 == 0)
                plugin.changes().add(kBypassParameterId, block % 194 == 0 ? 1.0 : 0.0);
            plugin.process(256);
        }
        processingDone = true;
    });

    const int64_t commands[] = {0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008,
                                0x3001, 0x3002, 0x3003, 0x3004, 0x3005, 0x3006, 0x3007, 0x300B,
                                0x3100, 0x3155, 0x31FF, 0x8001, 0x8002, 0x8003, 0x8004};
    const std::vector<uint8_t> initialState = plugin.saveState();
    std::vector<uint8_t> state = initialState;
    int round = 0;
    while (!processingDone) {
        plugin.send(round % 40 == 0 ? "GUIEditor:closeGUI" : "GUIEditor:openGUI");
        plugin.send("GUIEditor:gbTimer");
        plugin.sendValueChange(commands[size_t(round) % std::size(commands)],
                               double(round % 10) / 9.0);
        switch (round % 6) {
        case 0:
            plugin.sendFileSelect(0x9100, pageFile);
            break;
        case 1:
            plugin.sendFileSelect(0x1100, pageFile);
            break;
        case 2:
            plugin.sendFileSelect(0x9200, textFile);
            break;
        case 3:
            plugin.sendFileSelect(0x1200, textFile);
            break;
        case 4:
            state = plugin.saveState();
            break;
        case 5:
            plugin.loadState(state);
            break;
        }
        plugin.clearSeen();
        ++round;
        uiRounds.store(round);
    }
    processing.join();
    EXPECT_GE(round, kUiRounds);

    // Whatever was deferred has run, and the instance still works: with the
    // first settings back, page 1 sent now is shown and captured.
    ASSERT_EQ(plugin.loadState(initialState), Steinberg::kResultOk);
    plugin.send("GUIEditor:openGUI");
    plugin.events().addSysex(pages[0], 0);
    plugin.process(256);
    plugin.send("GUIEditor:gbTimer");
    DisplayEngine& engine = plugin.engine();
    ASSERT_EQ(engine.framesWritten, 1);
    EXPECT_EQ(engine.frameRing[0].shownPage, 0);
    for (int r = 0; r < kPageRows; ++r)
        EXPECT_EQ(engine.frameRing[0].rows[r], sender.dotPages[0][r]) << r;

    std::filesystem::remove_all(folder);
}

// A view of the loaded module's editor, open off-screen on the thread that made it.
struct OpenView {
    Steinberg::IPtr<Steinberg::IPlugView> view;
    Steinberg::IPtr<Steinberg::IOffscreenPlugView> offscreen;

    explicit OpenView(Steinberg::Vst::IEditController* controller) {
        view = Steinberg::owned(controller->createView(Steinberg::Vst::ViewType::kEditor));
        Steinberg::IOffscreenPlugView* extension = nullptr;
        if (view &&
            view->queryInterface(Steinberg::IOffscreenPlugView::iid,
                                 reinterpret_cast<void**>(&extension)) == Steinberg::kResultOk)
            offscreen = Steinberg::owned(extension);
        if (offscreen && offscreen->attachedOffscreen() != Steinberg::kResultOk)
            offscreen = nullptr;
    }
    ~OpenView() {
        if (offscreen)
            view->removed();
    }
    bool ok() const { return offscreen != nullptr; }
    std::vector<Steinberg::uint32> picture() {
        Steinberg::ViewRect size;
        view->getSize(&size);
        std::vector<Steinberg::uint32> pixels(size_t(size.getWidth()) * size_t(size.getHeight()));
        EXPECT_EQ(offscreen->readOffscreenPixels(pixels.data(), size.getWidth(), size.getHeight(),
                                                 size.getWidth()),
                  Steinberg::kResultOk);
        return pixels;
    }
};

// Hosts save and restore on a worker thread while their UI thread opens and closes
// editor windows: every restore is announced to the views the controller holds, so the
// list of views is walked on the worker while the UI thread adds and removes views. Under
// ThreadSanitizer this shows the walk and the list changes never overlap unguarded; at
// the end a view open throughout shows the last state restored, as a fresh view does.
TEST(ThreadStress, ViewsMadeAndRemovedWhileAnotherThreadSavesAndRestores) {
    auto module = loadBundle();
    ASSERT_TRUE(module);
    PluginHarness plugin(*module, 44100.0, 256);
    const std::vector<uint8_t> defaults = plugin.saveState();
    plugin.engine().lcdColor = (plugin.engine().lcdColor + 3) % 8;
    const std::vector<uint8_t> changed = plugin.saveState();
    ASSERT_NE(changed, defaults);
    ASSERT_EQ(plugin.loadState(defaults), Steinberg::kResultOk);

    OpenView throughout(plugin.controller());
    ASSERT_TRUE(throughout.ok());
    constexpr int kUiRounds = 150;
    constexpr int kStateRounds = 400;
    std::atomic<int> uiRounds{0};
    std::atomic<bool> restoresDone{false};
    std::atomic<int> failures{0};
    std::thread worker([&] {
        for (int round = 0; round < kStateRounds || uiRounds.load() < kUiRounds; ++round) {
            if (plugin.loadState(round % 2 ? changed : defaults) != Steinberg::kResultOk)
                ++failures;
            if (plugin.saveState().size() != defaults.size())
                ++failures;
        }
        // The last state restored is the changed one.
        if (plugin.loadState(changed) != Steinberg::kResultOk)
            ++failures;
        restoresDone = true;
    });

    int round = 0;
    std::vector<std::unique_ptr<OpenView>> views;
    while (!restoresDone) {
        // Up to three views at once, made and removed in changing orders, and the one
        // open throughout ticking.
        if (views.size() < 3 && round % 4 != 3)
            views.push_back(std::make_unique<OpenView>(plugin.controller()));
        else if (!views.empty())
            views.erase(views.begin() + std::ptrdiff_t(size_t(round) % views.size()));
        for (auto& view : views)
            if (view->ok())
                view->offscreen->advanceOffscreen(33);
        throughout.offscreen->advanceOffscreen(33);
        plugin.clearSeen();
        uiRounds.store(++round);
    }
    worker.join();
    views.clear();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(round, kUiRounds);

    throughout.offscreen->advanceOffscreen(100);
    OpenView fresh(plugin.controller());
    ASSERT_TRUE(fresh.ok());
    fresh.offscreen->advanceOffscreen(100);
    EXPECT_EQ(plugin.saveState(), changed);
    EXPECT_TRUE(throughout.picture() == fresh.picture())
        << "the view open throughout shows the last restore";
}

// The editor holds the engine while it copies what it draws; a UI thread that
// is descheduled meanwhile holds it for many blocks. Processing defers block
// after block, runs them all when the lock comes free, and never waits.
TEST(ThreadStress, UiThreadHoldingTheLockForLongStretches) {
    auto module = loadBundle();
    ASSERT_TRUE(module);
    PluginHarness plugin(*module, 48000.0, 32);
    DisplayEngine& engine = plugin.engine();

    DisplayEngine sender;
    std::vector<std::vector<uint8_t>> pages;
    for (int page = 0; page < kPageCount; ++page) {
        sender.editPage = page;
        for (int r = 0; r < kPageRows; ++r)
            sender.dotPages[page][r] = uint32_t(page * 0x1111 + r) & 0xFFFF;
        encodePageMessage(sender);
        pages.emplace_back(sender.pageMessage, sender.pageMessage + kPageMessageSize);
    }

    constexpr int kBlocks = 20000;
    constexpr int kHolds = 60;
    std::atomic<int> holds{0};
    std::atomic<bool> processingDone{false};
    std::thread processing([&] {
        for (int block = 0; block < kBlocks || holds.load() < kHolds; ++block) {
            plugin.events().addNoteOn(block % 16, 0.25f, block % 32);
            if (block % 5 == 0)
                plugin.events().addSysex(pages[size_t(block / 5 % kPageCount)], 3);
            plugin.changes().add(channelParameterId(block % 16, kProgramChangeController),
                                 double(block % 128) / 127.0);
            plugin.process(32);
        }
        processingDone = true;
    });

    int rounds = 0;
    while (!processingDone) {
        {
            // Long enough for the processing thread to defer hundreds of blocks.
            UiEngineLock hold(engine);
            applyPendingFrameReset(guarded(engine));
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + rounds % 4));
        }
        plugin.send(rounds % 2 ? "GUIEditor:gbTimer" : "GUIEditor:openGUI");
        plugin.sendValueChange(tagOf(Command::PeakHoldType), double(rounds % 3) / 2.0);
        if (rounds % 10 == 9)
            plugin.loadState(plugin.saveState());
        plugin.clearSeen();
        holds.store(++rounds);
    }
    processing.join();
    EXPECT_GE(rounds, kHolds);

    // Nothing is left deferred, and a page sent now is shown and captured.
    plugin.send("GUIEditor:openGUI");
    plugin.events().addSysex(pages[0], 0);
    plugin.process(32);
    plugin.send("GUIEditor:gbTimer");
    ASSERT_EQ(engine.framesWritten, 1);
    EXPECT_EQ(engine.frameRing[0].shownPage, 0);
    for (int r = 0; r < kPageRows; ++r)
        EXPECT_EQ(engine.frameRing[0].rows[r], sender.dotPages[0][r]) << r;
}

} // namespace
} // namespace lumipane::test
