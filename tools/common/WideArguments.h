#pragma once
// Windows hands a program its arguments as UTF-16 whatever the system's code page;
// the tools take them on as UTF-8, which their path helpers turn back into wide paths.
#ifdef _WIN32

#include <windows.h>

#include <string>
#include <vector>

namespace lumipane::tools {

inline std::string utf8FromWide(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back(); // the terminator
    return out;
}

// argv[first] onwards as UTF-8.
inline std::vector<std::string> utf8Arguments(int argc, wchar_t** argv, int first) {
    std::vector<std::string> arguments;
    for (int i = first; i < argc; ++i)
        arguments.push_back(utf8FromWide(argv[i]));
    return arguments;
}

} // namespace lumipane::tools

#endif
