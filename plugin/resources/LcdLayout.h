#pragma once
// Where the editor puts the views that these bitmaps sit under, in display
// item pixels (448 x 240), so that backgrounds line up with the cells.

namespace lumipane::bitmaps {

inline constexpr int kItemWidth = 448;
inline constexpr int kItemHeight = 240;
inline constexpr int kMatrixSize = 16;

// Dot cells of the two main views.
inline constexpr int kMain1CellWidth = 28;
inline constexpr int kMain1CellHeight = 15;
inline constexpr int kMain2CellWidth = 28;
inline constexpr int kMain2CellHeight = 12;
inline constexpr int kMain2MatrixTop = 48; // the text line takes the rows above

// Character cell i of the main view's text line: every fourth a pixel further.
inline constexpr int main2TextCellX(int i) {
    return 28 * i + i / 4;
}

// The configuration view's rows: column, top and first character position
// that has a cell (rows show the last characters of 8-character texts).
struct SettingRow {
    bool rightColumn;
    int top;
    int firstPosition;
};
inline constexpr SettingRow kSettingRows[8] = {
    {false, 22, 0}, {false, 83, 6}, {false, 144, 0}, {false, 205, 3},
    {true, 22, 5},  {true, 83, 2},  {true, 144, 2},  {true, 205, 0},
};
inline constexpr int kSettingPositions = 8;
inline constexpr int settingCellX(const SettingRow& row, int position) {
    return 28 * position + (row.rightColumn ? 227 : 0);
}
inline constexpr int kCaptionLeftX = 1;
inline constexpr int kCaptionRightX = 228;
inline constexpr int kCaptionHeight = 16;

// The text message view's two lines of 16 characters.
inline constexpr int kMessageLineTops[2] = {22, 64};
inline constexpr int messageCellX(int k) {
    return 28 * k + (k >= 8 ? 3 : 0);
}

// Dot editor grid and its cells.
inline constexpr int kEditCellWidth = 24;
inline constexpr int kEditCellHeight = 11;

} // namespace lumipane::bitmaps
