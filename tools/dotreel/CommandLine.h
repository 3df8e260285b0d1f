#pragma once

// dotreel's command line: every argument, the program's own path included, is looked
// at in order; each one that names a text file becomes "sysexDotMovie<index>.midi" in
// the current directory.

#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace dotreel {

// True when the argument ends in any character followed by "txt" (case-sensitive).
bool isTextFileArgument(std::string_view argument);

// "sysexDotMovie" + the argument's index + ".midi".
std::string outputNameFor(std::size_t argumentIndex);

// Converts every text file argument; returns the exit status: 1 when any of them
// failed, 0 otherwise. Each failure and each argument skipped is one line on
// `errors`. "--help" and "--version" print on `out` and convert nothing.
int runCommandLine(std::span<const std::string> arguments, std::ostream& out, std::ostream& errors);

} // namespace dotreel
