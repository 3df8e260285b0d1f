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

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dotframes::runDotframes(arguments, std::cout, std::cerr, LUMIPANE_STDERR_IS_TERMINAL);
}
