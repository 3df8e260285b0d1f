#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define LUMIPANE_STDERR_IS_TERMINAL (_isatty(_fileno(stderr)) != 0)
#else
#include <unistd.h>
#define LUMIPANE_STDERR_IS_TERMINAL (isatty(STDERR_FILENO) == 1)
#endif

#include "Command.h"

#ifdef _WIN32
#include <windows.h>

namespace {

std::string utf8FromWide(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back(); // the terminator
    return out;
}

} // namespace

// The arguments arrive as UTF-16 whatever the system's code page and go on as UTF-8,
// which the options turn into wide paths.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(utf8FromWide(argv[i]));
    return dotframes::runDotframes(arguments, std::cout, std::cerr);
}

#else

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dotframes::runDotframes(arguments, std::cout, std::cerr, LUMIPANE_STDERR_IS_TERMINAL);
}

#endif
