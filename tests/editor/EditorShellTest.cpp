// The editor's shell: opening, the relay of the processor's messages, the frame
// counts, settings redraws, screens by code, and the lifetime of editor and record.

#include <gtest/gtest.h>

#include <algorithm>

#include "ContFrame.h"
#include "CreditView.h"
#include "EditorHarness.h"
#include "EditorView1.h"
#include "EngineGuard.h"
#include "FrameCapture.h"
#include "LcdColors.h"
#include "LcdProbes.h"
#include "MainVSTController.h"
#include "MainViews.h"
#include "MenuView1.h"
#include "MenuView2.h"
#include "SWBG.h"

namespace lumipane::test {
namespace {

using Item = MainVSTGUIEditor::ContDisplayItem;

// Counts the relayed messages the plug-in harness recorded under this id. Tests compare counts
// taken before and after an action, not absolute totals.
int countSeen(const PluginHarness& plugin, const std::string& id) {
    return int(std::count_if(plugin.seen.begin(), plugin.seen.end(),
                             [&](const SeenMessage& m) { return m.id == id; }));
}

// Scans all 16 by 16 dots and stops at the first lit one, so it returns false only when every dot
// is dark.
bool anyDotLit(const MainVSTGUIEditor::DotMatrixItem& item) {
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            if (item.isLit(row, column))
                return true;
    return false;
}

// Sends a dot page with only the given row set, at offset 0 of a 64-sample block. An editor shows
// the page only after a tick captures and draws a frame. Bit 15 is column 0: 0x8001 lights columns
// 0 and 15, and 0x0180 lights columns 7 and 8.
void playPageRow(PluginHarness& plugin, int row, uint32_t bits) {
    uint32_t rows[16] = {};
    rows[row] = bits;
    plugin.events().addSysex(dotPageMessage(0, rows), 0);
    plugin.process(64);
}

// A fresh editor already holds the harness's engine, shows the main screen, and has the backlight
// of colour index 0, which is (219, 113, 35).
TEST(EditorShell, OpensOnTheMainViewWithTheEngineAttached) {
    EditorHarness h;
    EXPECT_EQ(h.editor().getEngine(), &h.engine());
    ASSERT_NE(h.display().currentItem, nullptr);
    EXPECT_EQ(h.display().currentItem->screenGroup, kScreenMain);
    const lumigui::CColor c = h.editor().getBacklight()->getColor();
    EXPECT_EQ(c.red, 219);
    EXPECT_EQ(c.green, 113);
    EXPECT_EQ(c.blue, 35);
}

TEST(EditorShell, ASecondOpenFailsAndSendsNothing) {
    EditorHarness h;
    // Counted after the harness's own open, so only a message from the second open could raise it.
    const int opens = countSeen(h.plugin(), "Processor:openGUI");
    lumigui::CFrame* frame = h.editor().getFrame();
    EXPECT_FALSE(h.editor().open(nullptr, lumigui::PlatformType::kDefaultNative));
    EXPECT_EQ(h.editor().getFrame(), frame);
    EXPECT_EQ(countSeen(h.plugin(), "Processor:openGUI"), opens);
}

// Each capture adds one full row to page 0, so frame i has rows 0 to i lit. Draining them must
// bring framesRead up to framesWritten, and the last frame drawn lights rows 0, 1 and 2.
TEST(EditorShell, EveryPendingFrameIsDrawnOldestFirst) {
    EditorHarness h;
    DisplayEngine& e = h.engine();
    {
        // Frames are captured while the guard is held, and the guard is released at the closing
        // brace before drawing.
        UiEngineLock lock(e);
        for (int i = 0; i < 3; ++i) {
            e.shownPage = 0;
            e.dotPages[0][i] = 0xFFFF;
            captureDisplayFrame(e);
        }
    }
    h.editor().drawPendingFrames();
    EXPECT_EQ(e.framesRead, e.framesWritten);
    // The newest frame is the one left on the LCD.
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(h.display().mainView1->isLit(row, 8));
}

// A reset that raced the counts, or a ring overrun, must not freeze the display.
TEST(EditorShell, FrameCountsOutOfOrderAreTakenAsCaughtUp) {
    struct Counts {
        int32_t read, written;
    };
    // The first case has read ahead of written, the second has written 495 frames ahead, and the
    // third has a gap close to the int32 range. Each must end with read equal to written after one
    // drain.
    for (Counts c : {Counts{100, 5}, Counts{0, 500}, Counts{-7, 0x7FFFFFF0}}) {
        // Each case gets a new harness, so counts forced by one case do not carry into the next.
        EditorHarness h;
        DisplayEngine& e = h.engine();
        {
            UiEngineLock lock(e);
            e.framesRead = c.read;
            e.framesWritten = c.written;
        }
        h.editor().drawPendingFrames();
        EXPECT_EQ(e.framesRead, e.framesWritten);
        // Row 4 lighting up at column 7 shows that frames captured after the forced counts are
        // drawn again.
        playPageRow(h.plugin(), 4, 0x0180);
        h.tick();
        EXPECT_TRUE(h.display().mainView1->isLit(4, 7)) << c.read << " " << c.written;
    }
}

TEST(EditorShell, TheBacklightTakesEachColourAndTheWholeEditorRedraws) {
    EditorHarness h;
    // Each 0x1003 command advances the colour by one and wraps, so step s selects index s %
    // kLcdColorCount and the last step returns to index 0.
    for (int step = 1; step <= kLcdColorCount; ++step) {
        // The fresh full paint makes idle afterwards report only the repaint that the colour
        // change caused.
        h.renderAll();
        ASSERT_EQ(h.plugin().sendValueChange(0x1003, 1.0), Steinberg::kResultOk);
        const int index = step % kLcdColorCount;
        ASSERT_EQ(h.engine().lcdColor, index);
        const uint32_t rgb = lcdColorTable[index].rgb;
        const lumigui::CColor c = h.editor().getBacklight()->getColor();
        // Table entries pack red, green and blue into bits 16 to 23, 8 to 15 and 0 to 7. The
        // backlight must match them exactly, with alpha 255.
        EXPECT_EQ(c, (lumigui::CColor{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255}))
            << lcdColorTable[index].name;
        const std::vector<lumigui::CRect> painted = h.driver().idle();
        ASSERT_FALSE(painted.empty());
        // The first repainted rectangle is the whole 480 by 288 editor, not only the LCD.
        EXPECT_EQ(painted.front(), lumigui::CRect(0, 0, 480, 288));
        // A margin pixel shows the backlight through the glass, which only darkens it.
        const lumigui::CColor p = h.driver().pixel(6, 280);
        // The margin may be up to 30% darker than the backlight, with 2% slack above for rounding.
        // Each channel must sit within 10 of the same fraction of the backlight, so the glass
        // darkens the colour without tinting it.
        const double shade = luminance(p) / luminance(c);
        EXPECT_GT(shade, 0.7) << lcdColorTable[index].name;
        EXPECT_LE(shade, 1.02) << lcdColorTable[index].name;
        EXPECT_NEAR(p.red, shade * c.red, 10) << lcdColorTable[index].name;
        EXPECT_NEAR(p.green, shade * c.green, 10) << lcdColorTable[index].name;
        EXPECT_NEAR(p.blue, shade * c.blue, 10) << lcdColorTable[index].name;
    }
}

TEST(EditorShell, AColourFromADamagedRecordStaysInsideTheTable) {
    EditorHarness h;
    for (int32_t colour : {16, -1, 1000000}) {
        // The value is written straight into the record, as a damaged state would leave it, and
        // refreshDisplay then reads it back.
        h.engine().lcdColor = colour;
        h.editor().refreshDisplay();
        // The expected entry is index 0 for a negative value and the last index, 15, for any value
        // above it.
        const uint32_t rgb = lcdColorTable[colour < 0 ? 0 : 15].rgb;
        EXPECT_EQ(h.editor().getBacklight()->getColor().red, uint8_t(rgb >> 16));
    }
}

// What each command's answer redraws: the settings of the current item (seen through
// its contrast alpha) and the page menu (seen through its enabled pages).
TEST(EditorShell, ValueUpdatesRedrawWhatTheirCommandChanges) {
    // applies means the update reapplies the current item's settings; updatesPages means it
    // rebuilds the page menu.
    struct Case {
        int32_t tag;
        bool applies;
        bool updatesPages;
    };
    const Case cases[] = {
        {0x1001, true, false},  {0x1002, true, false},  {0x1004, true, false},
        {0x1007, true, false},  {0x1008, true, true},   {0x1000, false, false},
        {0x1009, false, false}, {0x1100, true, false},  {0x1115, true, false},
        {0x3001, true, false},  {0x300A, true, false},  {0x3022, true, false},
        {0x300B, true, true},   {0x3000, false, false}, {0x300C, false, false},
        {0x3012, false, false}, {0x3021, false, false}, {0x3023, false, false},
        {0x3100, true, false},  {0x31FF, true, false},  {0x5001, true, true},
        {0x5000, false, false}, {0x5002, false, false}, {0x8000, true, true},
        {0x8004, true, true},   {0x8005, false, false}, {0x2001, false, false},
        {0x9100, false, false},
    };
    EditorHarness h;
    auto& view = *h.display().mainView1;
    lumigui::COptionMenu& pages = *h.editor().getNavigation()->pageMenu;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag 0x" << std::hex << c.tag);
        // The display is first drawn with contrast 12 and R format, which leaves page entry 5
        // enabled.
        h.engine().lcdContrast = 12;
        h.engine().sysexFormat = SysexFormat::RFormat;
        h.editor().refreshDisplay();
        ASSERT_TRUE(pages.getEntry(5)->isEnabled());
        // The record is then changed without a refresh, so only what onValueUpdate redraws can
        // show contrast 0 and Y format.
        h.engine().lcdContrast = 0;
        h.engine().sysexFormat = SysexFormat::YFormat;
        h.editor().onValueUpdate(c.tag);
        // An alpha of 0.25 on the main view is how contrast 0 shows once the settings are
        // reapplied.
        EXPECT_EQ(view.getAlphaValue() == 0.25f, c.applies);
        // Y format disables page entry 5, so entry 5 is disabled only when the page menu was
        // rebuilt.
        EXPECT_EQ(!pages.getEntry(5)->isEnabled(), c.updatesPages);
    }
}

TEST(EditorShell, AColourUpdateRedrawsTheWholeEditorAndOtherUpdatesDoNot) {
    EditorHarness h;
    h.renderAll();
    // Written directly, so nothing shows colour 8 until an update asks for a redraw.
    h.engine().lcdColor = 8;
    h.editor().onValueUpdate(0x3012);
    // 0x3012 leaves nothing to paint, and the backlight keeps colour 0's blue of 35.
    EXPECT_TRUE(h.driver().idle().empty());
    EXPECT_EQ(h.editor().getBacklight()->getColor().blue, 35);
    h.editor().onValueUpdate(0x1003);
    EXPECT_EQ(h.editor().getBacklight()->getColor(), (lumigui::CColor{58, 79, 211, 255}));
    const std::vector<lumigui::CRect> painted = h.driver().idle();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted.front(), lumigui::CRect(0, 0, 480, 288));
}

TEST(EditorShell, ScreenCodesChooseTheirItemAndOthersChangeNothing) {
    struct Case {
        int32_t screen, sub;
        Item* (*item)(MainVSTGUIEditor::ContDisplay&);
    };
    // The cases run in order on one harness. A code that chooses nothing keeps the previous case's
    // item, which is why 48 and -16 expect the item set by the line above them. A main sub-screen
    // of 7 falls back to mainView1, and the editor screen gives editorView1 for sub-screen 1 too.
    const Case cases[] = {
        {kScreenMenu, 0, [](auto& d) -> Item* { return d.menuView1; }},
        {kScreenMenu, 1, [](auto& d) -> Item* { return d.menuView2; }},
        {kScreenMain, 1, [](auto& d) -> Item* { return d.mainView2; }},
        {48, 0, [](auto& d) -> Item* { return d.mainView2; }},
        {0, 1, [](auto& d) -> Item* { return d.mainView2; }},
        {kScreenEditor, 0, [](auto& d) -> Item* { return d.editorView1; }},
        {kScreenCredit, 1, [](auto& d) -> Item* { return d.creditView; }},
        {-16, 0, [](auto& d) -> Item* { return d.creditView; }},
        {kScreenMain, 7, [](auto& d) -> Item* { return d.mainView1; }},
        {kScreenEditor, 1, [](auto& d) -> Item* { return d.editorView1; }},
    };
    EditorHarness h;
    for (const Case& c : cases) {
        h.display().showScreen(c.screen, c.sub);
        Item* expected = c.item(h.display());
        EXPECT_EQ(h.display().currentItem, expected) << c.screen << "/" << c.sub;
        // The chosen item is the frame's only child, so it replaces the one shown before rather
        // than stacking on it.
        EXPECT_EQ(h.display().getNbViews(), 1);
        EXPECT_EQ(h.display().getView(0), expected);
    }
}

TEST(EditorShell, ShowingTheCurrentSecondLayoutAgainClearsIt) {
    EditorHarness h;
    h.display().showScreen(kScreenMain, 1);
    // A full row makes the drawn page visible to anyDotLit.
    playPageRow(h.plugin(), 2, 0xFFFF);
    h.tick();
    ASSERT_TRUE(anyDotLit(*h.display().mainView2));
    // Showing the current screen again keeps the same item attached but clears its dots.
    h.display().showScreen(kScreenMain, 1);
    EXPECT_EQ(h.display().currentItem, static_cast<Item*>(h.display().mainView2));
    EXPECT_TRUE(h.display().isChild(h.display().mainView2));
    EXPECT_FALSE(anyDotLit(*h.display().mainView2));
}

TEST(EditorShell, AReopenedEditorShowsTheScreenLastShown) {
    struct Case {
        int32_t screen, sub;
        int32_t group, shownSub;
    };
    // Restoring the screen keeps credit 0 and menu 1 as they are. An unknown screen, 77, falls
    // back to main but keeps sub-screen 1, and a negative sub-screen becomes 0.
    for (Case c : {Case{kScreenCredit, 0, kScreenCredit, 0}, Case{kScreenMenu, 1, kScreenMenu, 1},
                   Case{77, 1, kScreenMain, 1}, Case{kScreenMain, -4, kScreenMain, 0}}) {
        EditorHarness h;
        h.engine().uiScreen = c.screen;
        h.engine().uiSubScreen = c.sub;
        // attachEngine reads uiScreen and uiSubScreen from the record to choose the item.
        h.editor().attachEngine(&h.engine());
        EXPECT_EQ(h.display().currentItem->screenGroup, c.group) << c.screen << "/" << c.sub;
        EXPECT_EQ(h.display().currentItem->subScreen, c.shownSub) << c.screen << "/" << c.sub;
    }
}

// A view the host has made but not opened, and one already closed, take every relayed
// message without drawing.
TEST(EditorShell, RelayedMessagesReachNoViewsThatAreNotOpen) {
    EditorHarness h;
    Steinberg::IPlugView* unopened = h.plugin().controller()->createView("editor");
    ASSERT_NE(unopened, nullptr);
    // A state round trip, a timer relay, a colour change and an openGUI all arrive while one view
    // has been made but never opened.
    const std::vector<uint8_t> state = h.plugin().saveState();
    EXPECT_EQ(h.plugin().loadState(state), Steinberg::kResultOk);
    EXPECT_EQ(h.plugin().send("GUIEditor:gbTimer"), Steinberg::kResultOk);
    EXPECT_EQ(h.plugin().sendValueChange(0x1003, 1.0), Steinberg::kResultOk);
    EXPECT_EQ(h.plugin().send("GUIEditor:openGUI"), Steinberg::kResultOk);
    // The unopened view is released and the open one closed, so the last two sends reach a
    // controller with no open view.
    unopened->release();
    h.closeEditor();
    EXPECT_EQ(h.plugin().send("GUIEditor:gbTimer"), Steinberg::kResultOk);
    EXPECT_EQ(h.plugin().sendValueChange(0x1002, 1.0), Steinberg::kResultOk);
}

// Two views of one instance: closing the first neither silences the relay to the
// second nor stops the frames it draws.
TEST(EditorShell, ClosingOneOfTwoViewsLeavesTheOtherDrawing) {
    EditorHarness h;
    auto* second = static_cast<MainVSTGUIEditor*>(h.plugin().controller()->createView("editor"));
    ASSERT_NE(second, nullptr);
    // The second view opens on the same engine record as the first.
    ASSERT_TRUE(second->open(nullptr, lumigui::PlatformType::kDefaultNative));
    ASSERT_EQ(second->getEngine(), &h.engine());
    h.closeEditor();
    // The processor still counts the second view as open after the first closes.
    EXPECT_TRUE(h.engine().editorOpen);

    playPageRow(h.plugin(), 6, 0x8001);
    // The second view's own timer captures and draws the frame, since the harness ticks only its
    // own editor.
    second->notify(nullptr, lumigui::CVSTGUITimer::kMsgTimer);
    auto& shown = *second->getDisplay()->mainView1;
    EXPECT_TRUE(shown.isLit(6, 0));
    EXPECT_TRUE(shown.isLit(6, 15));

    second->removed();
    // Removing the last open view clears editorOpen.
    EXPECT_FALSE(h.engine().editorOpen);
    second->release();
}

// The host releases the component before it closes the view: the editor stops
// reading the record, which is gone.
TEST(EditorShell, AnEditorOutlivingItsProcessorReadsNothing) {
    EditorHarness h;
    // Dropping the plug-in while the editor is open must clear the engine pointer in both the
    // editor and its display.
    h.releasePlugin();
    EXPECT_EQ(h.editor().getEngine(), nullptr);
    EXPECT_EQ(h.display().engine, nullptr);
    h.tick();
    h.editor().drawPendingFrames();
    h.editor().refreshDisplay();
    h.editor().onValueUpdate(0x1003);
    // A click at (80, 8) is where the view tests click MAIN; with no record the view simply stays
    // on mainView1.
    h.driver().click(80, 8);
    EXPECT_EQ(h.display().currentItem, static_cast<Item*>(h.display().mainView1));
}

// initialize after terminate: the editor that still holds the record's address finds
// a record back at its defaults, and keeps receiving frames.
TEST(EditorShell, AReinitializedProcessorResetsTheRecordInPlace) {
    EditorHarness h;
    DisplayEngine* before = &h.engine();
    ASSERT_EQ(h.plugin().sendValueChange(0x1003, 1.0), Steinberg::kResultOk);
    playPageRow(h.plugin(), 1, 0xFFFF);
    // One colour command sets index 1, and the played page makes page 0 the one shown.
    ASSERT_EQ(h.engine().lcdColor, 1);
    ASSERT_EQ(h.engine().shownPage, 0);

    Steinberg::Vst::IComponent* component = h.plugin().component();
    ASSERT_EQ(component->setActive(false), Steinberg::kResultOk);
    ASSERT_EQ(component->terminate(), Steinberg::kResultOk);
    ASSERT_EQ(component->initialize(&h.plugin().instance().host()), Steinberg::kResultOk);
    // The 48000 checked below comes from this setup, which shows sampleRate is taken anew after
    // initialize.
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512,
                                       48000.0};
    ASSERT_EQ(h.plugin().processor()->setupProcessing(setup), Steinberg::kResultOk);
    ASSERT_EQ(component->setActive(true), Steinberg::kResultOk);

    // The record keeps its address, so the editor's pointer stays valid, while its fields return
    // to defaults: colour 0, no page shown (-1) and empty dot rows.
    EXPECT_EQ(&h.engine(), before);
    EXPECT_EQ(h.editor().getEngine(), before);
    EXPECT_EQ(before->lcdColor, 0);
    EXPECT_EQ(before->shownPage, -1);
    EXPECT_EQ(before->dotPages[0][1], 0u);
    EXPECT_EQ(before->sampleRate, 48000.0f);
    // editorOpen survives the restart because the editor never closed.
    EXPECT_TRUE(before->editorOpen);

    // Terminate also parted processor and controller, which a host connects again; the
    // editor still reads the record and draws what it captures.
    h.editor().refreshDisplay();
    // After the refresh the backlight shows colour 0 again, which has a red of 219.
    EXPECT_EQ(h.editor().getBacklight()->getColor().red, 219);
    playPageRow(h.plugin(), 9, 0x8000);
    {
        // With processor and controller parted, the frame is captured here by hand under the guard
        // instead of by a tick.
        UiEngineLock lock(*before);
        captureDisplayFrame(*before);
    }
    h.editor().drawPendingFrames();
    EXPECT_TRUE(h.display().mainView1->isLit(9, 0));
}

// An editor left open while the host parts processor and controller, or terminates
// and initializes the processor, is detached from the engine; once the two are
// connected again it is offered the engine and draws what is played.
TEST(EditorShell, AnEditorLeftOpenAcrossAProcessorRestartDrawsAgain) {
    enum Step { Disconnect, Terminate, Initialize, Connect };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Each case lists the host's calls in order, run while the component is inactive.
    const Case cases[] = {
        {"disconnect, connect", {Disconnect, Connect}},
        {"disconnect, terminate, initialize, connect",
         {Disconnect, Terminate, Initialize, Connect}},
        // Terminate parts them by itself; the host connects again after initialize.
        {"terminate, initialize, connect", {Terminate, Initialize, Disconnect, Connect}},
        // A host that connects before it initializes.
        {"disconnect, terminate, connect, initialize",
         {Disconnect, Terminate, Connect, Initialize}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new harness, so one order's detach and reconnect cannot mask another's.
        EditorHarness h;
        Steinberg::Vst::IComponent* component = h.plugin().component();
        // The component is deactivated before the steps and activated again only once all of them
        // have run.
        ASSERT_EQ(component->setActive(false), Steinberg::kResultOk);
        for (Step step : c.steps) {
            switch (step) {
            case Disconnect:
                h.plugin().instance().disconnect();
                break;
            case Terminate:
                ASSERT_EQ(component->terminate(), Steinberg::kResultOk);
                break;
            case Initialize:
                ASSERT_EQ(component->initialize(&h.plugin().instance().host()),
                          Steinberg::kResultOk);
                break;
            case Connect:
                ASSERT_TRUE(h.plugin().instance().connect());
                break;
            }
        }
        ASSERT_EQ(component->setActive(true), Steinberg::kResultOk);
        EXPECT_EQ(h.editor().getEngine(), &h.engine());

        // 0x8001 lights only columns 0 and 15 of row 4, so columns 1 and 14 must stay dark.
        playPageRow(h.plugin(), 4, 0x8001);
        h.tick();
        // A full paint makes the pixel probes read the current frame, not only the rectangles the
        // last idle covered.
        h.renderAll();
        const lumigui::CColor backlight = h.editor().getBacklight()->getColor();
        for (int column : {0, 1, 14, 15}) {
            const lumigui::CPoint centre = dotCentre(1, 4, column);
            EXPECT_EQ(looksLit(h.driver().pixel(int(centre.x), int(centre.y)), backlight),
                      column == 0 || column == 15)
                << "column " << column;
        }
    }
}

// The engine is offered again only to editors still open.
TEST(EditorShell, AReconnectedProcessorOffersTheEngineOnlyWhileAnEditorIsOpen) {
    EditorHarness h;
    h.closeEditor();
    // Clearing the record of seen messages means only messages sent by the reconnect are counted.
    h.plugin().clearSeen();
    h.plugin().instance().disconnect();
    ASSERT_TRUE(h.plugin().instance().connect());
    EXPECT_EQ(countSeen(h.plugin(), "Processor:openGUI"), 0);
    EXPECT_FALSE(h.engine().editorOpen);
}

TEST(EditorShell, OpeningAndClosingAHundredTimesLeavesNoObjectBehind) {
    EditorHarness h;
    h.closeEditor();
    // The baseline is taken after the harness's editor is closed, so each round must give back
    // every object it makes.
    const int64_t baseline = lumigui::CBaseObject::liveObjects();
    for (int i = 0; i < 100; ++i) {
        auto* view = static_cast<MainVSTGUIEditor*>(h.plugin().controller()->createView("editor"));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->open(nullptr, lumigui::PlatformType::kDefaultNative));
        {
            lumigui::OffscreenDriver driver(view->getFrame());
            // The row cycles through 0 to 15. 0x1111 lights columns 3, 7, 11 and 15.
            playPageRow(h.plugin(), i % 16, 0x1111);
            view->notify(nullptr, lumigui::CVSTGUITimer::kMsgTimer);
            // A menu left open goes with the view.
            driver.mouseDown(400, 8, lumigui::kRButton);
            driver.idle();
        }
        // The driver's scope has already ended, so it is gone before removed(), in the same order
        // as closeEditor.
        view->removed();
        view->release();
    }
    // After 100 rounds the live-object count must be back at the baseline, and no view may still
    // be counted as open.
    EXPECT_EQ(lumigui::CBaseObject::liveObjects(), baseline);
    EXPECT_FALSE(h.engine().editorOpen);
}

} // namespace
} // namespace lumipane::test
