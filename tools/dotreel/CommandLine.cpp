#include "CommandLine.h"

#include <regex>

#include "ConvertFile.h"
#include "Files.h"

namespace dotreel {
namespace {

constexpr std::string_view kUsage =
    "usage: dotreel FILE.txt ...\n"
    "Turns each text file of hex SysEx messages, one message per line (F0 ... F7 in\n"
    "upper-case pairs), into a Standard MIDI File with the messages a sixteenth note\n"
    "apart. The file named by argument N is written as sysexDotMovieN.midi in the\n"
    "current directory; arguments not ending in \"txt\" are skipped.\n";

void reportFailure(std::ostream& errors, const std::string& input, const std::string& output,
                   const ConvertResult& result) {
    errors << "dotreel: " << input << ": ";
    switch (result.outcome) {
    case ConvertOutcome::InputUnreadable:
        errors << "cannot read: " << result.reason;
        break;
    case ConvertOutcome::NoMessage:
        errors << "no acceptable SysEx line; " << output << " not written";
        break;
    case ConvertOutcome::OutputUnwritable:
        errors << "cannot write " << output << ": " << result.reason;
        break;
    case ConvertOutcome::TrackTooLong:
        errors << "too many messages for one MIDI track; " << output << " not written";
        break;
    case ConvertOutcome::Written:
        break;
    }
    errors << '\n';
}

} // namespace

bool isTextFileArgument(std::string_view argument) {
    // The pattern is searched anywhere, so only the end of the argument matters; its dot
    // is any character but a line terminator.
    static const std::regex textFile(".txt$", std::regex::ECMAScript);
    return std::regex_search(argument.begin(), argument.end(), textFile);
}

std::string outputNameFor(std::size_t argumentIndex) {
    return "sysexDotMovie" + std::to_string(argumentIndex) + ".midi";
}

int runCommandLine(std::span<const std::string> arguments, std::ostream& out,
                   std::ostream& errors) {
    int status = 0;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (index > 0 && argument == "--help") {
            out << kUsage;
            continue;
        }
        if (!isTextFileArgument(argument))
            continue;
        const std::string output = outputNameFor(index);
        const ConvertResult result = convertFile(pathFromUtf8(argument), output);
        if (result.outcome != ConvertOutcome::Written) {
            reportFailure(errors, argument, output, result);
            status = 1;
        }
    }
    return status;
}

} // namespace dotreel
