// The dot editor: the grid follows the engine's edit page through the user's clicks,
// the page operations and dot messages arriving while it is shown; the right click
// pastes only over the hex text.

#include <cstring>

#include "AuthoringFixture.h"
#include "SysexCodec.h"

namespace lumipane::test {
namespace {

// The page message of `rows` for page index `page`, as a sequencer would send it.
std::vector<uint8_t> pageMessageFor(int32_t page, const uint32_t (&rows)[kPageRows]) {
    DisplayEngine source;
    source.editPage = page;
    std::memcpy(source.dotPages[page], rows, sizeof rows);
    encodePageMessage(source);
    return std::vector<uint8_t>(source.pageMessage, source.pageMessage + kPageMessageSize);
}

class DotEditor : public AuthoringTest {
  protected:
    // Opens the dot editor as the edit button does, on the page being edited.
    void openEditor() {
        show(kScreenEditor);
        ASSERT_EQ(harness().plugin().sendValueChange(0x8003, 0.0), Steinberg::kResultOk);
        harness().tick();
    }
    void clickDot(int row, int column) { click(24 * column + 12, 11 * row + 5); }
    Picture enginePage() { return pictureOfRows(engine().dotPages[engine().editPage]); }
    // Everything the view shows of the edit page agrees with the engine.
    void expectViewFollowsEngine() {
        EXPECT_EQ(pictureOfDots(dotEditor()), enginePage());
        EXPECT_EQ(dotEditor().hexBox->getText(), std::string(engine().pageMessageHex));
        EXPECT_FLOAT_EQ(dotEditor().pageIndicator->getValueNormalized(),
                        float(engine().editPage) / 9.0f);
    }
};

TEST_F(DotEditor, ClickingDotsDrawsAPicture) {
    openEditor();
    const Picture drawn = {
        "#..............#", "................", "................", "................",
        "................", "................", "................", "................",
        "................", "................", "................", "................",
        "................", "................", "................", "#.......#......#",
    };
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            if (drawn[size_t(r)][size_t(c)] == '#')
                clickDot(r, c);
    EXPECT_EQ(engine().dotPages[0][0], 0x8001u);
    EXPECT_EQ(engine().dotPages[0][15], 0x8081u);
    EXPECT_EQ(enginePage(), drawn);
    expectViewFollowsEngine();
    // A second click on a dot takes it out again.
    clickDot(15, 8);
    EXPECT_EQ(engine().dotPages[0][15], 0x8001u);
    expectViewFollowsEngine();
    // Dragged off a dot, a click toggles nothing.
    dragOff(12, 5, 12 + 48, 5);
    EXPECT_EQ(engine().dotPages[0][0], 0x8001u);
}

TEST_F(DotEditor, EveryPageButtonIsFollowedByTheGrid) {
    openEditor();
    struct Case {
        const char* name;
        double x, y;
        uint32_t row0Before, row0After;
    };
    // Row 0 alone holds dots, so each operation's effect on it is plain to see.
    const Case cases[] = {
        {"scroll left", 402, 34, 0x8000, 0x0001}, {"scroll right", 434, 34, 0x0001, 0x8000},
        {"mirror", 402, 98, 0xC000, 0x0003},      {"invert", 402, 130, 0x00FF, 0xFF00},
        {"clear", 434, 130, 0x1234, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(engine().dotPages[0], 0, sizeof engine().dotPages[0]);
        engine().dotPages[0][0] = c.row0Before;
        click(c.x, c.y);
        EXPECT_EQ(engine().dotPages[0][0], c.row0After);
        expectViewFollowsEngine();
    }
    struct RowCase {
        const char* name;
        double x, y;
        int rowAfter; // where the dots of row 3 go
    };
    for (const RowCase& c : {RowCase{"scroll up", 402, 66, 2}, RowCase{"scroll down", 434, 66, 4},
                             RowCase{"flip", 434, 98, 12}}) {
        SCOPED_TRACE(c.name);
        std::memset(engine().dotPages[0], 0, sizeof engine().dotPages[0]);
        engine().dotPages[0][3] = 0x0F0F;
        click(c.x, c.y);
        EXPECT_EQ(engine().dotPages[0][c.rowAfter], 0x0F0Fu);
        expectViewFollowsEngine();
    }
}

TEST_F(DotEditor, NextPageStepsTheIndicatorThroughTenPages) {
    openEditor();
    engine().dotPages[1][0] = 0xFFFF;
    for (int page = 1; page <= 10; ++page) {
        click(418, 8);
        EXPECT_EQ(engine().editPage, page % 10);
        expectViewFollowsEngine();
    }
    // PAGE 1 is frame 0 and PAGE 10 the last of the ten frames.
    engine().editPage = 9;
    harness().editor().refreshDisplay();
    EXPECT_EQ(dotEditor().pageIndicator->currentImage(), 9);
    engine().editPage = 0;
    harness().editor().refreshDisplay();
    EXPECT_EQ(dotEditor().pageIndicator->currentImage(), 0);
}

TEST_F(DotEditor, ADotMessageForTheEditPageRedrawsTheGrid) {
    openEditor();
    uint32_t rows[kPageRows] = {};
    rows[0] = 0x8001;
    rows[7] = 0x0FF0;
    // Page index 0 is being edited: its message shows at the next tick.
    harness().plugin().events().addSysex(pageMessageFor(0, rows), 0);
    harness().plugin().process(64);
    EXPECT_NE(pictureOfDots(dotEditor()), pictureOfRows(rows));
    harness().tick();
    EXPECT_EQ(pictureOfDots(dotEditor()), pictureOfRows(rows));
    expectViewFollowsEngine();
}

TEST_F(DotEditor, ADotMessageForAnotherPageLeavesTheGridAlone) {
    openEditor();
    engine().editPage = 2;
    harness().editor().refreshDisplay();
    const Picture before = pictureOfDots(dotEditor());
    uint32_t rows[kPageRows] = {};
    rows[5] = 0xFFFF;
    harness().plugin().events().addSysex(pageMessageFor(4, rows), 0);
    harness().plugin().process(64);
    harness().tick();
    EXPECT_EQ(engine().dotPages[4][5], 0xFFFFu);
    EXPECT_EQ(pictureOfDots(dotEditor()), before);
}

TEST_F(DotEditor, OnlyAFrameNamingTheEditPageRedraws) {
    openEditor();
    engine().editPage = 2;
    harness().editor().refreshDisplay();
    // Changed behind the view's back; only a frame that names page 2 shows it.
    engine().dotPages[2][0] = 0xFFFF;
    EngineSnapshot snapshot;
    ASSERT_TRUE(harness().editor().readEngine(snapshot));
    struct Case {
        uint32_t pagesChanged;
        bool redraws;
    };
    for (const Case c :
         {Case{0, false}, Case{0x0002, false}, Case{0x0008, false}, Case{0x0004, true}}) {
        DisplayFrame frame;
        frame.pagesChanged = c.pagesChanged;
        dotEditor().drawFrame(snapshot, frame);
        EXPECT_EQ(dotEditor().dots[0]->isVisible(), c.redraws) << c.pagesChanged;
    }
}

TEST_F(DotEditor, RightClickPastesOnlyStrictlyInsideTheHexArea) {
    openEditor();
    struct Case {
        double x, y;
        bool pastes;
    };
    const Case cases[] = {
        {200, 200, true},  {0.5, 179.5, true}, {446.5, 238.5, true}, {0, 200, false},
        {447, 200, false}, {200, 179, false},  {200, 239, false},    {200, 100, false},
        {12, 5, false},    {402, 34, false},   {402, 162, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        clearSeen();
        click(c.x, c.y, lumigui::kRButton);
        const std::vector<Echo> expected =
            c.pastes ? std::vector<Echo>{{0x10003022, 0.0}} : std::vector<Echo>{};
        EXPECT_EQ(echoes(), expected);
        // No dot and no button sees a right click.
        EXPECT_EQ(engine().dotPages[0][0], 0u);
        EXPECT_EQ(harness().editor().getPendingFileTag(), 0);
    }
    // The left button at the same place presses the copy button.
    clearSeen();
    click(200, 200);
    EXPECT_EQ(echoes(), (std::vector<Echo>{{0x3021, 1.0}}));
}

TEST_F(DotEditor, APasteWithNothingUsableChangesNothing) {
    openEditor();
    clickDot(4, 4);
    const std::string hex = engine().pageMessageHex;
    click(200, 200, lumigui::kRButton);
    EXPECT_EQ(engine().dotPages[0][4], 0x0800u);
    EXPECT_EQ(std::string(engine().pageMessageHex), hex);
    expectViewFollowsEngine();
}

TEST_F(DotEditor, ContrastFadesTheWholeView) {
    openEditor();
    engine().lcdContrast = 0;
    harness().editor().refreshDisplay();
    EXPECT_FLOAT_EQ(dotEditor().getAlphaValue(), 0.25f);
    EXPECT_EQ(dotEditor().appliedContrast, 0);
    engine().lcdContrast = 15;
    harness().editor().refreshDisplay();
    EXPECT_FLOAT_EQ(dotEditor().getAlphaValue(), 15.0f / 31.0f + 0.25f);
}

} // namespace
} // namespace lumipane::test
