/*
 * Starts GDI+ once per process and converts between the toolkit's UTF-8 and the UTF-16 wide
 * strings Windows calls take.
 */
#include "Gdiplus.h"

namespace lumigui {

bool gdiplusReady() {
    // A function-local static runs GdiplusStartup on the first call only; later calls return that
    // first result, and the token is not kept, so nothing shuts GDI+ down.
    static const bool ready = [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return ready;
}

std::wstring widen(std::string_view utf8) {
    if (utf8.empty())
        return {};
    // The first call only measures; a length of zero or less means it failed, and the result is
    // then an empty string.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(length, 0)), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                            length);
    return wide;
}

std::string narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                            length, nullptr, nullptr);
    return utf8;
}

} // namespace lumigui
