// The whole authoring path as a musician takes it: draw a picture by clicking dots,
// type a text, export both as hex text files through the file dialog, turn them into a
// MIDI file with dotreel and play that with lumipane-play, whose printed frames must
// show the picture and the text.

#include "AuthoringFixture.h"
#include "ProgramRun.h"

namespace lumipane::test {
namespace {

#if defined(LUMIPANE_DOTREEL) && defined(LUMIPANE_PLAY)

class AuthoringEndToEnd : public AuthoringTest {};

TEST_F(AuthoringEndToEnd, APictureAndATextDrawnInTheEditorPlayFromAMidiFile) {
    installDialog();
    const Picture picture = {
        "................", "..##........##..", "..##........##..", "................",
        "................", "......####......", "................", "................",
        ".#............#.", "..#..........#..", "...##########...", "................",
        "................", "................", "#..............#", "################",
    };

    // The dot editor, on the page the edit button opens.
    show(kScreenEditor);
    ASSERT_EQ(harness().plugin().sendValueChange(0x8003, 0.0), Steinberg::kResultOk);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            if (picture[size_t(r)][size_t(c)] == '#')
                click(24 * c + 12, 11 * r + 5);
    ASSERT_EQ(pictureOfDots(dotEditor()), picture);
    answerDialog(files.file("picture.txt"));
    click(434, 162); // export
    ASSERT_TRUE(waitForDialogEnd());

    // The text message view: type the text, export it too.
    show(kScreenMenu, 1);
    click(200, 147);
    driver().keyDown(
        lumigui::CKeyEvent{'a', lumigui::VirtualKey::NoKey, lumigui::kModifierCommand});
    driver().typeText("HELLO LUMIPANE");
    driver().keyDown(lumigui::VirtualKey::Return);
    answerDialog(files.file("hello.txt"));
    click(425, 148); // export
    ASSERT_TRUE(waitForDialogEnd());

    // One message per line: the picture, then the text.
    const std::string pictureLine = readWholeFile(files.file("picture.txt"));
    const std::string textLine = readWholeFile(files.file("hello.txt"));
    ASSERT_EQ(pictureLine.size(), 221u);
    ASSERT_FALSE(textLine.empty());
    std::ofstream(files.file("reel.txt")) << pictureLine << "\n" << textLine << "\n";

    const ProgramRun reel = runIn(files.path, std::string("'") + LUMIPANE_DOTREEL + "' reel.txt");
    ASSERT_EQ(reel.exitCode, 0) << reel.output;
    ASSERT_TRUE(std::filesystem::exists(files.file("sysexDotMovie1.midi")));

    const ProgramRun play =
        runIn(files.path, std::string("'") + LUMIPANE_PLAY + "' sysexDotMovie1.midi");
    ASSERT_EQ(play.exitCode, 0) << play.output;
    std::string rows;
    for (const std::string& row : picture)
        rows += row + "\n";
    EXPECT_NE(play.output.find("page 1\n"), std::string::npos) << play.output;
    EXPECT_NE(play.output.find(rows), std::string::npos) << play.output;
    EXPECT_NE(play.output.find("[ HELLO LUMIPANE ]"), std::string::npos) << play.output;
}

#endif

} // namespace
} // namespace lumipane::test
