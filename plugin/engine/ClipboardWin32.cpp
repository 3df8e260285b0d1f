#ifdef _WIN32

#include "ClipboardWin32.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace lumipane {

namespace {

// A clipboard text beyond this is cut: a message needs at most 74 pairs, and
// the cap keeps a huge clipboard from filling memory.
constexpr std::size_t kClipboardTextLimit = 1 << 20;

// Another program may hold the clipboard for a moment; a few short waits let
// its work finish without keeping the UI thread long.
bool openClipboard(HWND owner) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (OpenClipboard(owner))
            return true;
        Sleep(10);
    }
    return false;
}

std::string utf8FromWide(const wchar_t* text, std::size_t length) {
    if (length == 0)
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(length), out.data(), size, nullptr, nullptr);
    return out;
}

// The block's text up to its NUL, never past the block's own size, which a
// careless program may have left without a terminator.
bool readUnicodeText(HANDLE data, std::string& text) {
    const auto* chars = static_cast<const wchar_t*>(GlobalLock(data));
    if (!chars)
        return false;
    const std::size_t capacity = std::min(GlobalSize(data) / sizeof(wchar_t), kClipboardTextLimit);
    text = utf8FromWide(chars, wcsnlen(chars, capacity));
    GlobalUnlock(data);
    return true;
}

bool readAnsiText(HANDLE data, std::string& text) {
    const auto* chars = static_cast<const char*>(GlobalLock(data));
    if (!chars)
        return false;
    const std::size_t capacity = std::min<std::size_t>(GlobalSize(data), kClipboardTextLimit);
    text.assign(chars, strnlen(chars, capacity));
    GlobalUnlock(data);
    return true;
}

} // namespace

Win32Clipboard::~Win32Clipboard() {
    if (window_)
        DestroyWindow(static_cast<HWND>(window_));
}

void* Win32Clipboard::ownerWindow() {
    if (!window_)
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    return window_;
}

bool Win32Clipboard::placeText(std::string_view text) {
    const std::size_t length = std::min(text.size(), kClipboardTextLimit);
    HWND owner = static_cast<HWND>(ownerWindow());
    if (!owner)
        return false;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, length + 1);
    if (!block)
        return false;
    if (auto* chars = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(chars, text.data(), length);
        chars[length] = '\0';
        GlobalUnlock(block);
    } else {
        GlobalFree(block);
        return false;
    }
    if (!openClipboard(owner)) {
        GlobalFree(block);
        return false;
    }
    // Once SetClipboardData succeeds the block belongs to the system.
    const bool placed = EmptyClipboard() && SetClipboardData(CF_TEXT, block) != nullptr;
    CloseClipboard();
    if (!placed)
        GlobalFree(block);
    return placed;
}

bool Win32Clipboard::readText(std::string& text) {
    // Reading needs no owner; a null window serves when none can be made.
    if (!openClipboard(static_cast<HWND>(ownerWindow())))
        return false;
    bool read = false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
        read = readUnicodeText(data, text);
    else if (HANDLE ansi = GetClipboardData(CF_TEXT))
        read = readAnsiText(ansi, text);
    CloseClipboard();
    return read;
}

std::unique_ptr<Clipboard> makeSystemClipboard() {
    return std::make_unique<Win32Clipboard>();
}

} // namespace lumipane

#endif
