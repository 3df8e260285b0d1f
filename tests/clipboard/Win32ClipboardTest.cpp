// The Windows clipboard through the Win32 API, copied and pasted between two
// engines, and texts placed by other programs in the forms they use.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "Clipboard.h"
#include "ClipboardWin32.h"
#include "DisplayEngine.h"
#include "SysexCodec.h"

namespace lumipane {
namespace {

// Places a block as another program would: its own window, its own format.
bool placeForeign(UINT format, const void* bytes, std::size_t size) {
    // A message-only window acts as a clipboard owner separate from Win32Clipboard, as another
    // program would be.
    HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!window || !OpenClipboard(window))
        return false;
    // Opening empties the clipboard, so only `format` is on offer and Win32Clipboard has to read
    // that form.
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    const bool placed = SetClipboardData(format, block) != nullptr;
    // After a successful SetClipboardData the system owns the block, so it is freed only on
    // failure.
    if (!placed)
        GlobalFree(block);
    CloseClipboard();
    DestroyWindow(window);
    return placed;
}

TEST(Win32Clipboard, MessagesCopiedFromOneEngineArePastedIntoAnother) {
    Win32Clipboard clipboard;
    DisplayEngine source;
    source.editorOpen = true;
    source.editPage = 4;
    // Each row gets bits 0 and 15 plus its own row bit, so rows differ: row 0 gives 0x8001 and row
    // 3 gives 0x8009.
    for (int row = 0; row < kPageRows; ++row)
        source.dotPages[4][row] = uint32_t(0x8001 | (1u << row));
    ASSERT_TRUE(copyPageMessage(source, clipboard));
    std::string text;
    ASSERT_TRUE(clipboard.readText(text));
    // The placed text must equal the hex message the engine holds.
    EXPECT_EQ(text, source.pageMessageHex);

    DisplayEngine target;
    target.editorOpen = true;
    target.editPage = 4;
    EXPECT_TRUE(pastePageMessage(target, clipboard));
    // The pasted page is compared byte for byte with the page it was copied from.
    EXPECT_EQ(std::memcmp(target.dotPages[4], source.dotPages[4], sizeof source.dotPages[4]), 0);

    std::strcpy(source.messageText, "Via Win32");
    ASSERT_TRUE(copyTextMessage(source, clipboard));
    EXPECT_TRUE(pasteTextMessage(target, clipboard));
    EXPECT_STREQ(target.messageText, "Via Win32");
}

TEST(Win32Clipboard, PlacedTextIsOfferedAsPlainAndUnicodeText) {
    Win32Clipboard clipboard;
    ASSERT_TRUE(clipboard.placeText("F0 41 10 F7"));
    // Reads through the raw API, not Win32Clipboard, so both offered formats are checked as other
    // programs see them.
    ASSERT_TRUE(OpenClipboard(nullptr));
    const auto* ansi = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)));
    ASSERT_NE(ansi, nullptr);
    EXPECT_STREQ(ansi, "F0 41 10 F7");
    GlobalUnlock(GetClipboardData(CF_TEXT));
    const auto* wide = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::wstring(wide), L"F0 41 10 F7");
    GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
    CloseClipboard();
}

TEST(Win32Clipboard, UnicodeTextFromAnotherProgramIsReadAsUtf8) {
    // Pairs around non-ASCII text, as a note pasted from a word processor.
    const std::wstring foreign = L"ページ F0 41 10 45 12 10 00 00 48 69 00 F7 — Grüße";
    ASSERT_TRUE(
        placeForeign(CF_UNICODETEXT, foreign.c_str(), (foreign.size() + 1) * sizeof(wchar_t)));
    Win32Clipboard clipboard;
    std::string text;
    ASSERT_TRUE(clipboard.readText(text));
    // Expects the UTF-16 text to arrive as its exact UTF-8 bytes, so the non-ASCII characters
    // become multibyte sequences.
    EXPECT_EQ(text, "\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8 F0 41 10 45 12 10 00 00 48 69 00 F7 "
                    "\xE2\x80\x94 Gr\xC3\xBC\xC3\x9F"
                    "e");
    DisplayEngine engine;
    // Paste has to find the message amid the surrounding text.
    EXPECT_TRUE(pasteTextMessage(engine, clipboard));
    EXPECT_STREQ(engine.messageText, "Hi");
}

TEST(Win32Clipboard, ClipboardHeldByAnotherWindowPlacesNothing) {
    Win32Clipboard clipboard;
    ASSERT_TRUE(clipboard.placeText("F0 41 10 F7"));
    // Another thread's window keeps the clipboard open while we try.
    std::promise<void> opened;
    std::promise<void> done;
    // This thread keeps the clipboard open until `done`, so OpenClipboard fails for other windows.
    std::thread holder([&] {
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      nullptr, nullptr);
        OpenClipboard(window);
        opened.set_value();
        done.get_future().wait();
        CloseClipboard();
        DestroyWindow(window);
    });
    // Waits until the clipboard is surely held before copying.
    opened.get_future().wait();
    DisplayEngine engine;
    std::strcpy(engine.messageText, "Not placed");
    // The copy reports failure instead of waiting for the clipboard.
    EXPECT_FALSE(copyTextMessage(engine, clipboard));
    // Released before join; otherwise the holder would wait forever.
    done.set_value();
    holder.join();
    std::string text;
    ASSERT_TRUE(clipboard.readText(text));
    // The failed copy left the earlier text in place.
    EXPECT_EQ(text, "F0 41 10 F7");
}

} // namespace
} // namespace lumipane
