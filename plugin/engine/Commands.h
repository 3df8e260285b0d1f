#pragma once
// The command set: every editor control that changes the engine sends a
// (tag, value) pair, applied here to the record.
//
// A control tag has bit 28 set, the group in bits 8..15 and the item in bits
// 0..7. Only bits 0..15 select a command, so a tag sent with or without bit 28
// acts alike.

#include <cstdint>

#include "DisplayEngine.h"

namespace lumipane {

class Clipboard;

inline constexpr int32_t kControlTagFlag = 1 << 28;

// Configuration, group 0x10.
inline constexpr int32_t kTagDisplayTime = 0x1001;
inline constexpr int32_t kTagLcdContrast = 0x1002;
inline constexpr int32_t kTagLcdColor = 0x1003;
inline constexpr int32_t kTagDeviceId = 0x1004;
inline constexpr int32_t kTagBarAnimation = 0x1005;
inline constexpr int32_t kTagBarDisplayType = 0x1006;
inline constexpr int32_t kTagPeakHoldType = 0x1007;
inline constexpr int32_t kTagSysexFormat = 0x1008;

// Text message, group 0x11.
inline constexpr int32_t kTagCopyTextMessage = 0x1115;
inline constexpr int32_t kTagPasteTextMessage = 0x1116;

// Dot page, group 0x30.
inline constexpr int32_t kTagScrollLeft = 0x3001;
inline constexpr int32_t kTagScrollRight = 0x3002;
inline constexpr int32_t kTagScrollUp = 0x3003;
inline constexpr int32_t kTagScrollDown = 0x3004;
inline constexpr int32_t kTagMirror = 0x3005;
inline constexpr int32_t kTagFlip = 0x3006;
inline constexpr int32_t kTagInvert = 0x3007;
inline constexpr int32_t kTagClear = 0x3008;
inline constexpr int32_t kTagNextPage = 0x300B;
inline constexpr int32_t kTagCopyPageMessage = 0x3021;
inline constexpr int32_t kTagPastePageMessage = 0x3022;

// Dot, group 0x31: item = row x 16 + column.
inline constexpr int32_t kTagDotGroup = 0x3100;

// Screen, group 0x80.
inline constexpr int32_t kTagShowCredit = 0x8000;
inline constexpr int32_t kTagShowMain = 0x8001;
inline constexpr int32_t kTagShowMenu = 0x8002;
inline constexpr int32_t kTagShowEditor = 0x8003;
inline constexpr int32_t kTagShowEditorPage = 0x8004;

// File tags name the file operations; they are not commands.
inline constexpr int32_t kFileTagImportPage = 0x1100;
inline constexpr int32_t kFileTagImportText = 0x1200;
inline constexpr int32_t kFileTagExportPage = 0x9100;
inline constexpr int32_t kFileTagExportText = 0x9200;
// The page message followed by the message that shows it (a right click on the
// dot editor's export button), so exported pages play as an animation.
inline constexpr int32_t kFileTagExportPageAndShow = 0x9300;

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
