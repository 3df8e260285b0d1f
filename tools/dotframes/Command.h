#pragma once
// One run of dotframes: parse, read the frames, write the pages, report.

#include <ostream>
#include <string>
#include <vector>

#include "Options.h"

namespace dotframes {

// Runs with the arguments after the program name. The bandwidth report and
// --preview go to `out`; errors and warnings, one line each, to `errors`. Returns
// the exit status: 0, or 1 after any error (no output file is then left behind).
// On a terminal, `errors` also shows a progress bar for inputs longer than a second.
int runDotframes(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors,
                 bool errorsIsTerminal = false);

// The same from parsed options.
int convert(const Options& options, std::ostream& out, std::ostream& errors);

} // namespace dotframes
