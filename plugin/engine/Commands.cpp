/*
 * Turns editor commands into changes of the DisplayEngine record. applyCommand masks a tag down to
 * a command, then either toggles one dot of the edit page or runs the apply function found in
 * commandTable. The same table answers refreshOf and isUserEdit, so one entry per command fixes
 * what it changes, what its answer redraws and whether it counts as the user's work. Commands
 * absent from the table, or listed with no apply function, fall back to rules by group. Every dot
 * change goes through editPageRows and then reencodePage, so a stray editPage indexes nothing and
 * the page message follows the dots while the editor is open.
 */
#include "Commands.h"

#include <cmath>
#include <limits>

#include "Clipboard.h"
#include "LcdColors.h"
#include "SysexCodec.h"

namespace lumipane {

namespace {

// Rows are 16-bit values held in uint32_t; masking before and after each change drops what a shift
// or ~ pushes above bit 15, e.g. ScrollLeft on 0x8001 gives 0x10003, kept as 0x0003.
constexpr uint32_t kRowMask = 0xFFFF;

// Float-to-integer conversion toward zero that saturates instead of invoking
// undefined behaviour when a host sends a value far outside 0..1 (or NaN).
int32_t truncateToInt(float value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483520.0f) // largest float below 2^31
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Clamps a page index into 0..kPageCount - 1: a negative page gives 0, and one past the end gives
// the last page.
int32_t holdWithinPages(int32_t page) {
    if (page < 0)
        return 0;
    if (page > kPageCount - 1)
        return kPageCount - 1;
    return page;
}

// Rows of the page being edited, or null when editPage names no page (it is
// always 0..9 after a command or a restore; this only keeps a stray value
// from indexing outside dotPages).
uint32_t* editPageRows(DisplayEngine& engine) {
    if (engine.editPage < 0 || engine.editPage >= kPageCount)
        return nullptr;
    return engine.dotPages[engine.editPage];
}

// The page message is rebuilt only while the editor is open; every dot change calls this after
// touching the rows.
void reencodePage(DisplayEngine& engine) {
    if (engine.editorOpen)
        encodePageMessage(engine);
}

// Applies `change` to each row of the edit page through the mask; re-encoding runs even when
// editPageRows finds no page.
template <typename RowFunction> void transformRows(DisplayEngine& engine, RowFunction change) {
    if (uint32_t* rows = editPageRows(engine)) {
        for (int row = 0; row < kPageRows; ++row)
            rows[row] = change(rows[row] & kRowMask) & kRowMask;
    }
    reencodePage(engine);
}

// Moves bit b to bit 15 - b, so column c (held at bit 15 - c) becomes column 15 - c; 0x0001 turns
// into 0x8000.
uint32_t reverseRowBits(uint32_t row) {
    uint32_t reversed = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (row & (1u << bit))
            reversed |= 1u << (15 - bit);
    }
    return reversed;
}

// Only the R format steps through pages; any other format stays on page 0. The last page wraps to
// 0, and a stray value below -1 lands on the last page.
int32_t nextEditPage(const DisplayEngine& engine) {
    if (engine.sysexFormat != SysexFormat::RFormat)
        return 0;
    const int32_t next = engine.editPage + 1;
    if (next > kPageCount - 1)
        return 0;
    if (next < 0)
        return kPageCount - 1;
    return next;
}

void applyPageOperation(DisplayEngine& e, Command command) {
    switch (command) {
    case Command::ScrollLeft:
        // Bits move up, toward column 0, and bit 15 (column 0) comes back as bit 0 (column 15), so
        // the picture wraps instead of losing its left column.
        transformRows(e, [](uint32_t r) { return (r << 1) | (r >> 15); });
        break;
    case Command::ScrollRight:
        // The mirror of ScrollLeft: bit 0 moves round to bit 15, e.g. 0x0001 becomes 0x8000.
        transformRows(e, [](uint32_t r) { return (r >> 1) | (r << 15); });
        break;
    case Command::ScrollUp:
        rotatePageRows(e, -1);
        break;
    case Command::ScrollDown:
        rotatePageRows(e, +1);
        break;
    case Command::Mirror:
        transformRows(e, reverseRowBits);
        break;
    case Command::Flip:
        // Swaps row i with row kPageRows - 1 - i over the top half, reversing the row order; rows
        // are moved, not changed, so no mask is needed.
        if (uint32_t* rows = editPageRows(e)) {
            for (int row = 0; row < kPageRows / 2; ++row) {
                const uint32_t top = rows[row];
                rows[row] = rows[kPageRows - 1 - row];
                rows[kPageRows - 1 - row] = top;
            }
        }
        reencodePage(e);
        break;
    case Command::Invert:
        // ~ also sets the upper 16 bits; the mask in transformRows removes them.
        transformRows(e, [](uint32_t r) { return ~r; });
        break;
    case Command::Clear:
        transformRows(e, [](uint32_t) { return 0u; });
        break;
    default:
        break;
    }
}

using ApplyFunction = void (*)(DisplayEngine& engine, Clipboard& clipboard, float value);

// What each command does to the engine (none: the editor handles the control, the
// engine ignores it), what its answer redraws and whether it is the user's work.
struct CommandEntry {
    Command command;
    // Null for commands the engine leaves to the editor; applyCommand then answers by the
    // command's group, as for an unlisted command.
    ApplyFunction apply;
    // RefreshFlags bits, returned as they stand by refreshOf.
    uint8_t refresh;
    bool userEdit;
};

constexpr uint8_t kView = kRefreshView;
constexpr uint8_t kViewAndPageMenu = kRefreshView | kRefreshPageMenu;

// An entry for a dot page edit: it runs applyPageOperation, redraws the view and counts as the
// user's work.
#define LUMIPANE_PAGE_OPERATION(name)                                                              \
    {                                                                                              \
        Command::name,                                                                             \
            [](DisplayEngine& e, Clipboard&, float) { applyPageOperation(e, Command::name); },     \
            kView, true                                                                            \
    }

// Searched linearly by entryOf, and the first match wins; commands not listed, such as the dots
// and TextLineCell, take the fallback rules of refreshOf, isUserEdit and applyCommand.
const CommandEntry commandTable[] = {
    {Command::DisplayTime,
     [](DisplayEngine& e, Clipboard&, float) {
         // The count is 16, so the mask wraps the step: index 15 + 1 = 16, and 16 & 15 = 0.
         setDisplayTimeIndex(e, (e.displayTimeIndex + 1) & (kDisplayTimeCount - 1));
     },
     kView, true},
    {Command::LcdContrast,
     [](DisplayEngine& e, Clipboard&, float) {
         // The same wrapping step over the 16 contrast choices.
         e.lcdContrast = (e.lcdContrast + 1) & (kContrastCount - 1);
     },
     kView, true},
    {Command::LcdColor,
     [](DisplayEngine& e, Clipboard&, float) {
         e.lcdColor = (e.lcdColor + 1) & (kLcdColorCount - 1);
     },
     kRefreshBacklight | kRefreshView, true},
    {Command::DeviceId,
     [](DisplayEngine& e, Clipboard&, float) { setDeviceId(e, int8_t(e.deviceId + 1)); }, kView,
     true},
    {Command::BarAnimation,
     [](DisplayEngine& e, Clipboard&, float) { e.levelMeterOn = (e.levelMeterOn - 1) & 1; }, kView,
     true},
    {Command::BarDisplayType,
     [](DisplayEngine& e, Clipboard&, float) {
         // kLevelMeterTypeCount is 8, so type 7 steps to 0.
         e.levelMeterType = (e.levelMeterType + 1) & (kLevelMeterTypeCount - 1);
     },
     kView, true},
    {Command::PeakHoldType,
     [](DisplayEngine& e, Clipboard&, float) {
         // The step goes through setPeakMode, so the marks restart under the new mode; mode 3
         // steps back to 0.
         setPeakMode(e, (e.peakMode + 1) & (kPeakModeCount - 1));
     },
     kView, true},
    // The page menu offers one page in the Yamaha-style format.
    {Command::SysexFormat,
     [](DisplayEngine& e, Clipboard&, float) {
         e.sysexFormat = otherFormat(e.sysexFormat);
         // Passes the unchanged id to setDeviceId again, so it is applied under the new format.
         setDeviceId(e, e.deviceId);
     },
     kViewAndPageMenu, true},

    {Command::TextMessageCell, nullptr, kView, false},
    {Command::TextEntry, nullptr, kView, false},
    {Command::ImportTextMessage, nullptr, kView, false},
    {Command::ExportTextMessage, nullptr, kView, false},
    {Command::CopyTextMessage, [](DisplayEngine& e, Clipboard& c, float) { copyTextMessage(e, c); },
     kView, false},
    {Command::PasteTextMessage,
     [](DisplayEngine& e, Clipboard& c, float) { pasteTextMessage(e, c); }, kView, true},

    LUMIPANE_PAGE_OPERATION(ScrollLeft),
    LUMIPANE_PAGE_OPERATION(ScrollRight),
    LUMIPANE_PAGE_OPERATION(ScrollUp),
    LUMIPANE_PAGE_OPERATION(ScrollDown),
    LUMIPANE_PAGE_OPERATION(Mirror),
    LUMIPANE_PAGE_OPERATION(Flip),
    LUMIPANE_PAGE_OPERATION(Invert),
    LUMIPANE_PAGE_OPERATION(Clear),
    {Command::ImportPage, nullptr, kView, false},
    {Command::ExportPage, nullptr, kView, false},
    {Command::NextPage,
     [](DisplayEngine& e, Clipboard&, float) {
         // Navigation only: the entry is not a user edit, but its answer also redraws the page
         // menu.
         e.editPage = nextEditPage(e);
         reencodePage(e);
     },
     kViewAndPageMenu, false},
    // A copy changes nothing shown.
    {Command::CopyPageMessage, [](DisplayEngine& e, Clipboard& c, float) { copyPageMessage(e, c); },
     kRefreshNothing, false},
    {Command::PastePageMessage,
     [](DisplayEngine& e, Clipboard& c, float) { pastePageMessage(e, c); }, kView, true},

    {Command::LeaveCredit, nullptr, kViewAndPageMenu, false},

    {Command::ShowCredit,
     [](DisplayEngine& e, Clipboard&, float) {
         // The credit screen always opens at sub-screen 0.
         e.uiSubScreen = 0;
         e.uiScreen = kScreenCredit;
     },
     kViewAndPageMenu, false},
    {Command::ShowMain,
     [](DisplayEngine& e, Clipboard&, float value) {
         // The value carries the view index ÷ 15; multiplying back and truncating restores it,
         // e.g. 1.0 gives 15, while a far-out or NaN value saturates or gives 0.
         e.uiSubScreen = truncateToInt(value * 15.0f);
         e.uiScreen = kScreenMain;
     },
     kViewAndPageMenu, false},
    {Command::ShowMenu,
     [](DisplayEngine& e, Clipboard&, float value) {
         e.uiSubScreen = truncateToInt(value * 15.0f);
         e.uiScreen = kScreenMenu;
     },
     kViewAndPageMenu, false},
    // Opens the dot editor on the page being edited. Which screen another view of the
    // instance shows does not matter: a view already on the editor asks for the next
    // page itself (NextPage).
    {Command::ShowEditor,
     [](DisplayEngine& e, Clipboard&, float value) {
         e.uiSubScreen = truncateToInt(value * 15.0f);
         // Outside the R format only page 0 is edited; in it, the stored page is clamped in case
         // it strayed.
         e.editPage = e.sysexFormat != SysexFormat::RFormat ? 0 : holdWithinPages(e.editPage);
         // Re-encoded before the screen switch; reencodePage tests editorOpen, not uiScreen.
         reencodePage(e);
         e.uiScreen = kScreenEditor;
     },
     kViewAndPageMenu, false},
    {Command::ShowEditorPage,
     [](DisplayEngine& e, Clipboard&, float value) {
         e.uiSubScreen = 0;
         // The value is the page ÷ 9, so 1.0 gives page 9, which is then clamped to the page
         // range.
         e.editPage = e.sysexFormat != SysexFormat::RFormat
                          ? 0
                          : holdWithinPages(truncateToInt(value * 9.0f));
         reencodePage(e);
         e.uiScreen = kScreenEditor;
     },
     kViewAndPageMenu, false},
    {Command::DisplayModeMenu, nullptr, kRefreshNothing, false},
    {Command::ScreenMenu, nullptr, kRefreshNothing, false},
    {Command::PageMenu, nullptr, kRefreshNothing, false},
};

#undef LUMIPANE_PAGE_OPERATION

// Returns null for a command not in commandTable.
const CommandEntry* entryOf(Command command) {
    for (const CommandEntry& entry : commandTable) {
        if (entry.command == command)
            return &entry;
    }
    return nullptr;
}

} // namespace

// Only the group byte counts, so the item byte and kControlTagBit drop out: 0x10009205 gives
// ExportText, while 0x1300 matches no action and gives none.
std::optional<FileAction> fileActionOf(int32_t tag) {
    const auto group = FileAction(tag & 0xFF00);
    switch (group) {
    case FileAction::ImportPage:
    case FileAction::ImportText:
    case FileAction::ExportPage:
    case FileAction::ExportText:
    case FileAction::ExportPageAndShow:
        return group;
    }
    return std::nullopt;
}

// Dots redraw the view, and listed commands use their entry; an unlisted command redraws only in
// the text message group, so TextLineCell (0x2400) redraws nothing.
uint8_t refreshOf(Command command) {
    if (isDot(command))
        return kRefreshView;
    if (const CommandEntry* entry = entryOf(command))
        return entry->refresh;
    // Every answer in the text message view's group redraws it.
    return groupOf(command) == CommandGroup::TextMessage ? kRefreshView : kRefreshNothing;
}

// Dots are user edits; unlisted commands are not.
bool isUserEdit(Command command) {
    if (isDot(command))
        return true;
    const CommandEntry* entry = entryOf(command);
    return entry && entry->userEdit;
}

// Goes through commandOf, so a tag counts alike with or without kControlTagBit.
bool isClipboardCommand(int32_t tag) {
    switch (commandOf(tag)) {
    case Command::CopyTextMessage:
    case Command::PasteTextMessage:
    case Command::CopyPageMessage:
    case Command::PastePageMessage:
        return true;
    default:
        return false;
    }
}

bool applyCommand(DisplayEngine& engine, Clipboard& clipboard, int32_t tag, float value) {
    const Command command = commandOf(tag);
    if (isDot(command)) {
        // Example: tag 0x3123 gives dot 0x23 = 35, which is row 2, column 3, toggling bit 12,
        // since column c lives at bit 15 - c.
        const int32_t dot = int32_t(command) - int32_t(Command::FirstDot);
        const int32_t row = dot / 16;
        const int32_t column = dot % 16;
        if (uint32_t* rows = editPageRows(engine))
            rows[row] ^= 1u << (15 - column);
        reencodePage(engine);
        // Answered even when there is no edit page to toggle.
        return true;
    }
    // An entry with a null apply falls through to the group rule below: DisplayModeMenu (Screen
    // group) is answered, while TextMessageCell or LeaveCredit is not.
    if (const CommandEntry* entry = entryOf(command); entry && entry->apply) {
        entry->apply(engine, clipboard, value);
        return true;
    }
    // The screen group answers every item, listed or not; the other groups
    // ignore what they don't apply.
    return groupOf(command) == CommandGroup::Screen;
}

void setPeakMode(DisplayEngine& engine, int32_t mode) {
    engine.peakMode = mode;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        engine.peakHoldTimers[channel] = 0.0f;
        engine.channelEventFlags[channel] = 0;
        // Mode 3 marks rise toward kPeakRisingCap after their hold, so they start there; the other
        // modes start at 0.
        engine.peakLevels[channel] = mode == 3 ? kPeakRisingCap : 0.0f;
    }
}

void rotatePageRows(DisplayEngine& engine, int32_t direction) {
    if (uint32_t* rows = editPageRows(engine)) {
        if (direction >= 0) {
            // The bottom row is saved before the shift overwrites it, then placed in row 0; the
            // upward branch saves the top row the same way.
            const uint32_t bottom = rows[kPageRows - 1];
            for (int row = kPageRows - 1; row > 0; --row)
                rows[row] = rows[row - 1];
            rows[0] = bottom;
        } else {
            const uint32_t top = rows[0];
            for (int row = 0; row < kPageRows - 1; ++row)
                rows[row] = rows[row + 1];
            rows[kPageRows - 1] = top;
        }
    }
    // Re-encodes even when no edit page was found, as transformRows does.
    reencodePage(engine);
}

} // namespace lumipane
