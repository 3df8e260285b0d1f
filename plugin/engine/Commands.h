#pragma once
// The command vocabulary and the command set. Every control of the editor carries
// a control tag; every tag, command and file action has its one name here, and the
// editor, the processor and the tools use the names, never the numbers.
//
// A control tag has kControlTagBit set, the group in bits 8..15 and the item in
// bits 0..7. Only bits 0..15 select a command (commandOf), so a tag sent with or
// without the control bit acts alike. The numbers are the wire format between
// editor and processor.

#include <cstdint>
#include <optional>

#include "DisplayEngine.h"

namespace lumipane {

class Clipboard;

// Set in the tag of every control of the editor; a control without it is not one
// the dispatcher acts on.
inline constexpr int32_t kControlTagBit = 1 << 28;

enum class Command : int32_t {
    // Configuration view: one per setting, in the view's order (kSettingCommands).
    DisplayTime = 0x1001,
    LcdContrast = 0x1002,
    LcdColor = 0x1003,
    DeviceId = 0x1004,
    BarAnimation = 0x1005,
    BarDisplayType = 0x1006,
    PeakHoldType = 0x1007,
    SysexFormat = 0x1008,

    // Text message view.
    TextMessageCell = 0x1101, // the 32 character cells; they send nothing
    TextEntry = 0x1102,       // the text field, written into the engine by the editor
    ImportTextMessage = 0x1111,
    ExportTextMessage = 0x1112,
    CopyTextMessage = 0x1115,
    PasteTextMessage = 0x1116, // sent by the view's right click

    // The main views' text line cells; they send nothing.
    TextLineCell = 0x2400,

    // Dot editor: the eight page buttons, then the other controls.
    ScrollLeft = 0x3001,
    ScrollRight = 0x3002,
    ScrollUp = 0x3003,
    ScrollDown = 0x3004,
    Mirror = 0x3005,
    Flip = 0x3006,
    Invert = 0x3007,
    Clear = 0x3008,
    ImportPage = 0x3009,
    ExportPage = 0x300A,
    NextPage = 0x300B,
    CopyPageMessage = 0x3021,
    PastePageMessage = 0x3022, // sent by the view's right click

    // The dot editor's 256 dots, FirstDot + row x 16 + column (dotCommand).
    FirstDot = 0x3100,
    LastDot = 0x31FF,

    // The credit view's full-size button: back to the first main view.
    LeaveCredit = 0x5001,

    // Screens: what a view now shows, sent by the editor's navigation. The value
    // of ShowMain, ShowMenu and ShowEditor is the view's index within its screen
    // ÷ 15; that of ShowEditorPage the page ÷ 9.
    ShowCredit = 0x8000,
    ShowMain = 0x8001,   // also the navigation strip's main button
    ShowMenu = 0x8002,   // also its menu button
    ShowEditor = 0x8003, // also its edit button
    ShowEditorPage = 0x8004,
    // The navigation strip's right-click menus.
    DisplayModeMenu = 0x8080,
    ScreenMenu = 0x8090,
    PageMenu = 0x80A0,
};

// Bits 8..15 of a command.
enum class CommandGroup : int32_t {
    Configuration = 0x1000,
    TextMessage = 0x1100,
    TextLine = 0x2400,
    DotPage = 0x3000,
    Dot = 0x3100,
    Credit = 0x5000,
    Screen = 0x8000,
};

// The configuration view's settings in its order.
inline constexpr Command kSettingCommands[] = {
    Command::DisplayTime,  Command::LcdContrast,    Command::LcdColor,     Command::DeviceId,
    Command::BarAnimation, Command::BarDisplayType, Command::PeakHoldType, Command::SysexFormat};

constexpr Command commandOf(int32_t tag) {
    return Command(tag & 0xFFFF);
}
constexpr CommandGroup groupOf(Command command) {
    return CommandGroup(int32_t(command) & 0xFF00);
}
// The tag a command travels with ("tag" of "GUIEditor:gbValueChange").
constexpr int32_t tagOf(Command command) {
    return int32_t(command);
}
// The tag of the control that sends `command`.
constexpr int32_t controlTag(Command command) {
    return kControlTagBit | int32_t(command);
}
// The dot of `index` = row x 16 + column, 0..255.
constexpr Command dotCommand(int32_t index) {
    return Command(int32_t(Command::FirstDot) + (index & 0xFF));
}
constexpr bool isDot(Command command) {
    return groupOf(command) == CommandGroup::Dot;
}

// The file operations a dialog names in "GUIEditor:gbFileSelect"; they are not
// commands. Only the group byte (bits 8..15) of a file tag selects the action.
enum class FileAction : int32_t {
    ImportPage = 0x1100,
    ImportText = 0x1200,
    ExportPage = 0x9100,
    ExportText = 0x9200,
    // The page message followed by the message that shows it (a right click on the
    // dot editor's export button), so exported pages play as an animation.
    ExportPageAndShow = 0x9300,
};

constexpr int32_t tagOf(FileAction action) {
    return int32_t(action);
}
// The action a file tag names; none for a tag of any other group.
std::optional<FileAction> fileActionOf(int32_t tag);
constexpr bool isImport(FileAction action) {
    return action == FileAction::ImportPage || action == FileAction::ImportText;
}

// What of an open editor a command's answer ("GUIEditor:gbValueUpdate") redraws.
enum RefreshFlags : uint8_t {
    kRefreshNothing = 0,
    kRefreshView = 1 << 0,      // the display item shown, from the engine's settings
    kRefreshBacklight = 1 << 1, // the LCD colour behind everything, and the whole editor
    kRefreshPageMenu = 1 << 2,  // the navigation strip's page menu
};
uint8_t refreshOf(Command command);

// True for the commands that change what the state saves as the user's work: the
// settings, the dots and the dot page edits, and the pastes. Screens and the page
// the dot editor shows are navigation (saved all the same, but no change to the
// project, as a view switch in most plug-ins); copies change nothing.
bool isUserEdit(Command command);

// Number of choices of each setting; the commands step through them and a
// restored state is held within them.
inline constexpr int32_t kDisplayTimeCount = 16;
inline constexpr int32_t kContrastCount = 16;
inline constexpr int32_t kLevelMeterOnCount = 2;
inline constexpr int32_t kLevelMeterTypeCount = 8;
inline constexpr int32_t kPeakModeCount = 4;

// Applies one command. Returns true when the command is answered, i.e. the
// caller must echo (tag, value) back to the editor.
//
// The four clipboard commands (see isClipboardCommand) run the clipboard's
// child processes or system calls; a caller that guards the record with a
// lock should run those without it, through the split functions of
// Clipboard.h, so that processing never waits on clipboard I/O.
bool applyCommand(DisplayEngine& engine, Clipboard& clipboard, int32_t tag, float value);

bool isClipboardCommand(int32_t tag);

// Sets peakMode and restarts the peak marks: hold timers and event flags
// cleared, levels at the rising cap for mode 3 and 0 otherwise.
void setPeakMode(DisplayEngine& engine, int32_t mode);

// Moves every row of the edit page one down (direction >= 0, row 15 wraps to
// row 0) or one up (direction < 0), then re-encodes while the editor is open.
void rotatePageRows(DisplayEngine& engine, int32_t direction);

} // namespace lumipane
