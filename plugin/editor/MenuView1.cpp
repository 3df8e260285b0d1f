/*
 * Builds and fills the configuration screen: eight engine settings, each drawn as a line of LCD
 * character cells with a kick button over it. The constructor places cells only at the positions
 * each row's layout allows and tags cells and button with that setting's command. applySettings
 * reads each setting's engine value, maps it through its option table to an eight-character text,
 * and writes one character per existing cell, while the content container's opacity follows the
 * contrast. Any setting or value outside the tables shows as blanks.
 */
#include "MenuView1.h"

#include "Bitmap.h"
#include "ViewFactories.h"

namespace lumipane {

using namespace lumigui;

namespace {

// Option texts: right-aligned to 8 characters, except "W-Gray", which has always stood
// left-aligned (its last two cells blank).
constexpr MainVSTGUIEditor::MenuView1::OptionText kDisplayTimes[] = {
    "0.00 Sec", "0.48 Sec", "0.96 Sec", "1.44 Sec", "1.92 Sec", "2.40 Sec", "2.88 Sec", "3.36 Sec",
    "3.84 Sec", "4.32 Sec", "4.80 Sec", "5.28 Sec", "5.76 Sec", "6.24 Sec", "6.72 Sec", "7.20 Sec"};
constexpr MainVSTGUIEditor::MenuView1::OptionText kContrasts[] = {
    "       1", "       2", "       3", "       4", "       5", "       6", "       7", "       8",
    "       9", "      10", "      11", "      12", "      13", "      14", "      15", "      16"};
constexpr MainVSTGUIEditor::MenuView1::OptionText kColors[] = {
    "  Orange", "O-Yellow", "  Yellow",   " Y-Green", "   Green", " B-Green",
    "    Cyan", "  G-Blue", "    Blue",   "B-Violet", "  Violet", " Magenta",
    "R-Violet", "     Red", "W-Gray\0\0", "  D-Gray"};
// Entry 0 is device -1, which answers every device number.
constexpr MainVSTGUIEditor::MenuView1::OptionText kDevices[] = {
    "   Thuru", "       1", "       2", "       3", "       4", "       5", "       6",
    "       7", "       8", "       9", "      10", "      11", "      12", "      13",
    "      14", "      15", "      16", "      17", "      18", "      19", "      20",
    "      21", "      22", "      23", "      24", "      25", "      26", "      27",
    "      28", "      29", "      30", "      31", "      32"};
constexpr MainVSTGUIEditor::MenuView1::OptionText kBarAnimations[] = {"     Off", "      On"};
constexpr MainVSTGUIEditor::MenuView1::OptionText kBarTypes[] = {
    "  Type 1", "  Type 2", "  Type 3", "  Type 4", "  Type 5", "  Type 6", "  Type 7", "  Type 8"};
constexpr MainVSTGUIEditor::MenuView1::OptionText kPeakModes[] = {"     Off", "  Type 1",
                                                                  "  Type 2", "  Type 3"};
constexpr MainVSTGUIEditor::MenuView1::OptionText kFormats[] = {"R-Format", "Y-Format"};

// An engine value minus firstValue is its index into texts: for devices, whose firstValue is -1,
// value 0 gives index 1, "       1".
struct OptionTable {
    const MainVSTGUIEditor::MenuView1::OptionText* texts;
    int32_t count;
    int32_t firstValue; // the engine value of entry 0
};

// The count comes from the array's own size, so it can never disagree with the number of texts.
template <size_t N>
constexpr OptionTable table(const MainVSTGUIEditor::MenuView1::OptionText (&texts)[N],
                            int32_t firstValue = 0) {
    return {texts, int32_t(N), firstValue};
}

// In the order of kSettingCommands.
constexpr OptionTable kOptionTables[MainVSTGUIEditor::MenuView1::kSettingCount] = {
    table(kDisplayTimes),  table(kContrasts), table(kColors),    table(kDevices, -1),
    table(kBarAnimations), table(kBarTypes),  table(kPeakModes), table(kFormats)};

constexpr char kBlankText[] = "        ";

// Where each setting's line stands and which of its 8 character positions have a cell:
// a line shows the last characters of its texts.
struct RowLayout {
    int column; // 0 left, 1 right
    int top;
    int firstCell;
};
// firstCell drops the leading positions of a line: contrast starts at 6, so only the last two
// characters ("16" for the top value) have cells, and device starts at 3, leaving five cells for
// its texts.
constexpr RowLayout kRows[MainVSTGUIEditor::MenuView1::kSettingCount] = {
    {0, 22, 0}, {0, 83, 6}, {0, 144, 0}, {0, 205, 3},
    {1, 22, 5}, {1, 83, 2}, {1, 144, 2}, {1, 205, 0}};

// Character k of a line sits at x = 28 × k, plus 227 in the right column; right-column position 5
// is at 367.
constexpr int kCellPitch = 28;
constexpr int kRightColumnX = 227;
constexpr int kButtonWidth = 221;
constexpr int kButtonHeight = 35;

// The case order must match kOptionTables and kSettingCommands; any setting index past 6 reads
// sysexFormat.
int32_t settingValue(const EngineSnapshot& engine, int setting) {
    switch (setting) {
    case 0:
        return engine.displayTimeIndex;
    case 1:
        return engine.lcdContrast;
    case 2:
        return engine.lcdColor;
    case 3:
        return engine.deviceId;
    case 4:
        return engine.levelMeterOn;
    case 5:
        return engine.levelMeterType;
    case 6:
        return engine.peakMode;
    default:
        return int32_t(engine.sysexFormat);
    }
}

} // namespace

const char* MainVSTGUIEditor::MenuView1::optionText(int setting, int32_t value) {
    if (setting < 0 || setting >= kSettingCount)
        return kBlankText;
    const OptionTable& t = kOptionTables[setting];
    // Widened so that no value can overflow on the way to an index.
    const int64_t index = int64_t(value) - t.firstValue;
    // Covers both a value below the table's first engine value and one past its last entry.
    if (index < 0 || index >= t.count)
        return kBlankText;
    return t.texts[index];
}

MainVSTGUIEditor::MenuView1::MenuView1(MainVSTGUIEditor* editor) : ContDisplayItem(kScreenMenu, 0) {
    auto captions = SharedPointer<CBitmap>::adopt(new CBitmap("menu1label.png"));
    setBackground(captions.get());
    content = makeContainer(this, 0, 0, kWidth, kHeight);
    content->setTransparency(true);
    makeBitmapView(content, 0, 0, kWidth, kHeight, "menu1.png");
    for (int k = 0; k < kTextLength; ++k) {
        for (int s = 0; s < kSettingCount; ++s) {
            const RowLayout& row = kRows[s];
            if (k < row.firstCell)
                continue;
            const int x = kCellPitch * k + (row.column == 1 ? kRightColumnX : 0);
            // Every cell of a line carries the same command tag as that line's button, so either
            // reports the same setting.
            rowCells[s][k] =
                makeCharCell(editor, content, controlTag(kSettingCommands[s]), x, row.top);
        }
    }
    for (int s = 0; s < kSettingCount; ++s) {
        const RowLayout& row = kRows[s];
        // The button starts at the line's left edge (0 or 227) and is 221 × 35 pixels, spanning
        // the line's character area.
        rowButtons[s] = makeKickButton(editor, content, controlTag(kSettingCommands[s]),
                                       row.column == 1 ? kRightColumnX : 0, row.top, kButtonWidth,
                                       kButtonHeight, "nFace.png");
    }
}

void MainVSTGUIEditor::MenuView1::applySettings(const EngineSnapshot& engine) {
    appliedContrast = engine.lcdContrast;
    // The captions keep full opacity; the characters fade with the contrast.
    content->setAlphaValue(contrastAlpha(engine.lcdContrast));
    for (int s = 0; s < kSettingCount; ++s) {
        // A value outside its table yields the eight-blank text, so the whole line goes blank, not
        // just some cells.
        const char* text = optionText(s, settingValue(engine, s));
        for (int k = 0; k < kTextLength; ++k) {
            // Positions before the row's firstCell hold null, so their characters are never drawn.
            if (CMovieBitmap* cell = rowCells[s][k])
                showCharacter(cell, text[k]);
        }
    }
}

} // namespace lumipane
