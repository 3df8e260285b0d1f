// The README's "Make your first display animation", followed as written: three pages
// drawn in the dot editor and exported with the right click on the export button, a
// text exported from the text message screen, then the README's own shell commands,
// run as they stand, must play pages 1, 2 and 3 in order and then the text.

#include "AuthoringFixture.h"
#include "ProgramRun.h"

namespace lumipane::test {
namespace {

#if defined(LUMIPANE_DOTREEL) && defined(LUMIPANE_PLAY) && defined(LUMIPANE_README)

// The shell blocks of one README section, in order, without their indentation.
std::vector<std::string> shellBlocksOfSection(const std::string& readme,
                                              const std::string& heading) {
    std::vector<std::string> blocks;
    const size_t start = readme.find("\n" + heading + "\n");
    if (start == std::string::npos)
        return blocks;
    const size_t end = readme.find("\n## ", start + 1);
    std::istringstream lines(readme.substr(start, end == std::string::npos ? end : end - start));
    std::string line;
    std::optional<std::string> block;
    size_t indent = 0;
    while (std::getline(lines, line)) {
        const size_t first = line.find_first_not_of(' ');
        const std::string trimmed = first == std::string::npos ? "" : line.substr(first);
        if (!block && trimmed == "```sh") {
            block = "";
            indent = first;
        } else if (block && trimmed == "```") {
            blocks.push_back(*block);
            block.reset();
        } else if (block) {
            *block += (line.size() > indent ? line.substr(indent) : "") + "\n";
        }
    }
    return blocks;
}

// Page k of the walk-through: a picture of its own for each page.
Picture pageDrawing(int k) {
    Picture p(16, std::string(16, '.'));
    for (int i = 0; i < 16; ++i) {
        if (k == 0)
            p[size_t(i)][size_t(i)] = '#'; // a diagonal
        else if (k == 1)
            p[0][size_t(i)] = p[15][size_t(i)] = p[size_t(i)][0] = p[size_t(i)][15] = '#'; // a box
        else
            p[7][size_t(i)] = p[size_t(i)][7] = '#'; // a cross
    }
    return p;
}

std::string rowsText(const Picture& picture) {
    std::string rows;
    for (const std::string& row : picture)
        rows += row + "\n";
    return rows;
}

class ReadmeWalkthrough : public AuthoringTest {};

TEST_F(ReadmeWalkthrough, ThreePagesAndATextPlayInOrder) {
    const std::vector<std::string> commands = shellBlocksOfSection(
        readWholeFile(LUMIPANE_README), "## Make your first display animation");
    ASSERT_EQ(commands.size(), 3u) << "the walk-through's three command blocks";

    installDialog();
    show(kScreenEditor);
    ASSERT_EQ(harness().plugin().sendValueChange(0x8003, 0.0), Steinberg::kResultOk);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        if (k > 0)
            click(418, 8); // "PAGE n": on to the next page
        ASSERT_EQ(engine().editPage, k);
        const Picture drawing = pageDrawing(k);
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c)
                if (drawing[size_t(r)][size_t(c)] == '#')
                    click(24 * c + 12, 11 * r + 5);
        ASSERT_EQ(pictureOfDots(dotEditor()), drawing);
        answerDialog(files.file("page" + std::to_string(k + 1) + ".txt"));
        click(434, 162, lumigui::kRButton); // export with the message that shows it
        ASSERT_TRUE(waitForDialogEnd());
    }

    show(kScreenMenu, 1);
    click(200, 147);
    driver().keyDown(
        lumigui::CKeyEvent{'a', lumigui::VirtualKey::NoKey, lumigui::kModifierCommand});
    driver().typeText("HELLO");
    driver().keyDown(lumigui::VirtualKey::Return);
    answerDialog(files.file("hello.txt"));
    click(425, 148);
    ASSERT_TRUE(waitForDialogEnd());

    // The README's commands find the programs on the PATH, as after an install.
    const std::string programs =
        std::filesystem::path(LUMIPANE_DOTREEL).parent_path().string() + ":/usr/bin:/bin";
    ProgramRun run;
    for (size_t i = 0; i < commands.size(); ++i) {
        const std::string script = "step" + std::to_string(i + 1) + ".sh";
        std::ofstream(files.file(script)) << commands[i];
        run = runIn(files.path, "PATH='" + programs + "' sh ./" + script + " 2>&1");
        ASSERT_EQ(run.exitCode, 0) << commands[i] << run.output;
    }

    // The player's frames: each page under its own number, in order, then the text.
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // "@ 0.250 s  page 2", the text line in brackets, then the 16 rows.
        at = run.output.find("  page " + std::to_string(k + 1) + "\n[", at);
        ASSERT_NE(at, std::string::npos) << run.output;
        const size_t textLine = run.output.find('\n', at) + 1;
        const size_t rows = run.output.find('\n', textLine) + 1;
        EXPECT_EQ(run.output.compare(rows, 17 * 16, rowsText(pageDrawing(k))), 0) << run.output;
    }
    EXPECT_NE(run.output.find("HELLO", at), std::string::npos) << run.output;
}

#endif

} // namespace
} // namespace lumipane::test
