// An open editor while the processing thread plays dense MIDI and dot pages: the UI
// thread ticks the editor's timer (frame capture, relay, drawing), changes settings and
// switches screens. Run under ThreadSanitizer, it shows that the editor reads the
// engine only under its guard.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "EditorHarness.h"
#include "LcdColors.h"
#include "LcdProbes.h"
#include "MainViews.h"
#include "ParameterChanges.h"
#include "SWBG.h"

namespace lumipane::test {
namespace {

TEST(EditorThreads, AnOpenEditorDrawsWhileProcessingRuns) {
    EditorHarness h;
    std::vector<std::vector<uint8_t>> pages;
    for (int i = 0; i < 8; ++i) {
        uint32_t rows[16];
        for (int r = 0; r < 16; ++r)
            rows[r] = (0x8001u << (r + i) % 8) & 0xFFFF;
        pages.push_back(dotPageMessage(0, rows));
    }
    const std::vector<uint8_t> text = textMessage("THREADS AT WORK");

    constexpr int kBlocks = 2000;
    constexpr int kTicks = 300;
    std::atomic<int> ticks{0};
    std::atomic<bool> processingDone{false};
    std::thread processing([&] {
        for (int block = 0; block < kBlocks || ticks.load() < kTicks; ++block) {
            for (int i = 0; i < 32; ++i)
                h.plugin().events().addNoteOn((block + i) % 16, 0.03f * float(i), i * 8);
            if (block % 3 == 0)
                h.plugin().events().addSysex(pages[size_t(block / 3 % pages.size())], 40);
            if (block % 7 == 0)
                h.plugin().events().addSysex(text, 100);
            h.plugin().changes().add(channelParameterId(block % 16, kVolumeController),
                                     double(block % 128) / 127.0);
            h.plugin().process(256);
        }
        processingDone = true;
    });

    // The UI thread: timer ticks, settings and screens, as a user clicking along.
    const int64_t commands[] = {0x1002, 0x1003, 0x1005, 0x1006, 0x1007, 0x1008, 0x300B};
    int round = 0;
    while (!processingDone) {
        h.tick();
        if (round % 5 == 0)
            h.plugin().sendValueChange(commands[size_t(round / 5) % std::size(commands)], 1.0);
        if (round % 11 == 0)
            h.driver().click(80, 8);
        if (round % 23 == 0)
            h.plugin().send("Processor:uiUpdate");
        ++round;
        ticks = round;
    }
    processing.join();
    EXPECT_GE(round, kTicks);
    // Everything captured was drawn.
    h.tick();
    EXPECT_EQ(h.engine().framesRead, h.engine().framesWritten);
}

lumigui::CColor backlightOf(int index) {
    const uint32_t rgb = lcdColorTable[index].rgb;
    return lumigui::CColor{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

// Hosts restore and save projects from worker threads too. The open view is changed
// only by the thread that opened it, at its next tick, and then shows what was restored.
TEST(EditorThreads, AStateRestoredOnAnotherThreadIsShownByTheViewsOwnThread) {
    EditorHarness h;
    h.tick();
    h.engine().lcdColor = 3;
    const std::vector<uint8_t> state = h.plugin().saveState();
    h.engine().lcdColor = 0;
    h.plugin().send("Processor:uiUpdate");
    ASSERT_EQ(h.editor().getBacklight()->getColor(), backlightOf(0));

    Steinberg::tresult restored = Steinberg::kResultFalse;
    std::vector<uint8_t> saved;
    std::thread worker([&] {
        restored = h.plugin().loadState(state);
        saved = h.plugin().saveState();
    });
    worker.join();
    ASSERT_EQ(restored, Steinberg::kResultOk);
    EXPECT_EQ(saved, state);
    EXPECT_EQ(h.editor().getBacklight()->getColor(), backlightOf(0))
        << "the worker thread changed the view";

    h.tick();
    EXPECT_EQ(h.editor().getBacklight()->getColor(), backlightOf(3));
    h.renderAll();
    const double shade = luminance(h.driver().pixel(6, 280)) / luminance(backlightOf(3));
    EXPECT_GT(shade, 0.7);
    EXPECT_LE(shade, 1.02);
}

} // namespace
} // namespace lumipane::test
