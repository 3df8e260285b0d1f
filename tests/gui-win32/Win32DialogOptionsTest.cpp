// What the file dialogs are asked for, whichever kind: they must never move the host's
// current folder (wine's dialogs leave it alone even unasked, so only this shows it).
#include <gtest/gtest.h>

#include <windows.h>

#include <shobjidl.h>

#include "Win32FileDialog.h"

namespace lumigui {
namespace {

TEST(Win32DialogOptions, EveryKindKeepsTheCurrentFolderAndAsksWhatItsKindNeeds) {
    struct Case {
        bool save;
        bool multiple;
        uint32_t wanted;
        uint32_t unwanted;
    };
    const Case cases[] = {
        {false, false, FOS_FILEMUSTEXIST, FOS_ALLOWMULTISELECT | FOS_OVERWRITEPROMPT},
        {false, true, FOS_FILEMUSTEXIST | FOS_ALLOWMULTISELECT, FOS_OVERWRITEPROMPT},
        {true, false, FOS_OVERWRITEPROMPT, FOS_FILEMUSTEXIST | FOS_ALLOWMULTISELECT},
        // A save dialog gives one name, whatever was asked.
        {true, true, FOS_OVERWRITEPROMPT, FOS_FILEMUSTEXIST | FOS_ALLOWMULTISELECT},
    };
    for (const Case& c : cases) {
        Win32DialogRequest r;
        r.save = c.save;
        r.multiple = c.multiple;
        const uint32_t options = win32DialogOptions(r);
        const uint32_t always = FOS_NOCHANGEDIR | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
        EXPECT_EQ(options & (always | c.wanted), always | c.wanted) << c.save << c.multiple;
        EXPECT_EQ(options & c.unwanted, 0u) << c.save << c.multiple;
    }
}

TEST(Win32DialogOptions, Utf8AndWideTextRoundTrip) {
    const std::string text = "Lumipane \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB9";
    const std::wstring wide = wideFromUtf8(text);
    EXPECT_EQ(wide, L"Lumipane \u00e9t\u00e9 \u65e5\u672c \U0001F3B9");
    EXPECT_EQ(utf8FromWide(wide.c_str()), text);
    EXPECT_EQ(wideFromUtf8(""), L"");
    EXPECT_EQ(utf8FromWide(nullptr), "");
}

} // namespace
} // namespace lumigui
