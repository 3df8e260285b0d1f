#include <iostream>
#include <string>
#include <vector>

#include "Command.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dotframes::runDotframes(arguments, std::cout, std::cerr);
}
