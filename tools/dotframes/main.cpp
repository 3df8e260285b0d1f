/*
 * Entry point of dotframes: runDotframes gets the arguments as UTF-8 strings, standard output and
 * error, and whether standard error is a terminal, and its result is the exit status.
 */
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
#include "WideArguments.h"

#ifdef _WIN32

// UTF-16 arguments, whatever the system's code page; the options make wide paths of them.
int wmain(int argc, wchar_t** argv) {
    return dotframes::runDotframes(lumipane::tools::utf8Arguments(argc, argv, 1), std::cout,
                                   std::cerr, LUMIPANE_STDERR_IS_TERMINAL);
}

#else

int main(int argc, char** argv) {
    // The program's name is dropped; argc can be zero, and then the range is empty.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dotframes::runDotframes(arguments, std::cout, std::cerr, LUMIPANE_STDERR_IS_TERMINAL);
}

#endif
