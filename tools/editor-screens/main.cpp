// Renders the editor's two main layouts off-screen, as the README shows them:
//   lumipane_editor_screens <bundle resource folder> <output folder>
// writes editor-dot-matrix.png ("Dot Matrix", Orange, level bars with peak marks) and
// editor-dot-matrix-text.png ("Dot Matrix + Text", G-Blue, a dot page under a text).

#include <algorithm>
#include <cstdio>
#include <string>

#include "EditorScreens.h"
#include "SysexCodec.h"

using namespace lumipane;
using namespace lumipane::screens;

namespace {

constexpr int kBlock = 512;

bool renderLevelBars(const std::string& resources, const std::string& path) {
    OffscreenEditor screen(resources);
    {
        UiEngineLock lock(screen.engine());
        screen.engine().lcdColor = 0;
        screen.engine().peakMode = 1;
        screen.engine().uiScreen = kScreenMain;
        screen.engine().uiSubScreen = 0;
    }
    screen.showRecordScreen();
    // A chord of parts hit at different strengths, then the bars fall a little while the
    // peak marks hold.
    const float velocities[16] = {1.0f, 0.85f, 0.7f, 0.95f, 0.5f, 0.3f,  0.8f,  0.6f,
                                  0.0f, 0.9f,  0.4f, 0.65f, 0.2f, 0.75f, 0.55f, 0.35f};
    std::vector<std::pair<int, float>> notes;
    for (int channel = 0; channel < 16; ++channel)
        if (velocities[channel] > 0.0f)
            notes.emplace_back(channel, velocities[channel]);
    screen.playBlock(kBlock, notes);
    for (int block = 0; block < 20; ++block)
        screen.playBlock(kBlock, {});
    screen.tick();
    return screen.savePng(path);
}

std::vector<uint8_t> textMessage(const char* text) {
    DisplayEngine sender;
    std::fill(std::begin(sender.messageText), std::end(sender.messageText), '\0');
    std::copy(text,
              text + std::min<size_t>(std::char_traits<char>::length(text), kMessageTextSize - 1),
              sender.messageText);
    encodeTextMessage(sender);
    const uint8_t* begin = sender.textMessage;
    const uint8_t* last = std::find(begin, begin + kTextMessageSize, uint8_t(0xF7));
    return std::vector<uint8_t>(begin, std::min(last + 1, begin + kTextMessageSize));
}

bool renderPageAndText(const std::string& resources, const std::string& path) {
    OffscreenEditor screen(resources);
    {
        UiEngineLock lock(screen.engine());
        screen.engine().lcdColor = 7;
        screen.engine().uiScreen = kScreenMain;
        screen.engine().uiSubScreen = 1;
    }
    screen.showRecordScreen();
    // An eighth note.
    const uint32_t note[kPageRows] = {0x0000, 0x00C0, 0x00F0, 0x00BC, 0x008E, 0x0082,
                                      0x0080, 0x0080, 0x0080, 0x0080, 0x0F80, 0x1F80,
                                      0x3F80, 0x3F00, 0x1E00, 0x0000};
    screen.playBlock(kBlock, {}, {textMessage("LUMIPANE GS/XG"), dotPageMessage(0, note)});
    screen.tick();
    return screen.savePng(path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <bundle resource folder> <output folder>\n", argv[0]);
        return 2;
    }
    const std::string resources = std::string(argv[1]) + "/";
    const std::string out = argv[2];
    bool ok = renderLevelBars(resources, out + "/editor-dot-matrix.png");
    ok = renderPageAndText(resources, out + "/editor-dot-matrix-text.png") && ok;
    if (!ok) {
        std::fprintf(stderr, "%s: could not write the screenshots into %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
