#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "WideArguments.h"

#ifdef _WIN32

// UTF-16 arguments, whatever the system's code page; the options make wide paths of them.
int wmain(int argc, wchar_t** argv) {
    return dotreel::runCommandLine(lumipane::tools::utf8Arguments(argc, argv, 0), std::cout,
                                   std::cerr);
}

#else

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    return dotreel::runCommandLine(arguments, std::cout, std::cerr);
}

#endif
