/*
 * Converts between UTF-8 and UTF-16 with the Windows calls in two passes: the first, given no
 * buffer, returns the converted length, and the second writes into a string sized to it.
 */
#pragma once
// UTF-8 (the player's strings) to and from UTF-16 (the Windows API's), for the
// Windows files only.

#include <windows.h>

#include <string>

namespace lumipane::play {

inline std::wstring wideFromUtf8(const std::string& text) {
    if (text.empty())
        return {};
    // Since the length is passed explicitly, no terminating null is counted or written.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

inline std::string utf8FromWide(const wchar_t* text, size_t length) {
    if (length == 0)
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(length), out.data(), size, nullptr, nullptr);
    return out;
}

inline std::string utf8FromWide(const std::wstring& text) {
    return utf8FromWide(text.data(), text.size());
}

} // namespace lumipane::play
