/*
 * Runs dotreel over its arguments. Help and version requests are answered from the arguments after
 * the first. Otherwise each argument in turn is skipped with a reason, rejected after its input
 * and output files are checked, or converted by convertFile. A failure sets the exit status to 1
 * but never stops the loop, so later files are still converted, and checksum notes are printed
 * without touching the status.
 */
#include "CommandLine.h"

#include <cctype>
#include <regex>

#include "ConvertFile.h"
#include "Files.h"
#include "ToolConventions.h"

namespace dotreel {
namespace {

constexpr std::string_view kHelp =
    "usage: dotreel FILE.txt ...\n"
    "Turns each text file of hex SysEx messages, one message per line (F0 ... F7 in\n"
    "upper-case pairs), into a Standard MIDI File with the messages a sixteenth note\n"
    "apart. The file named by argument N is written as sysexDotMovieN.midi in the\n"
    "current directory, replacing a file of that name. An argument whose name does\n"
    "not end in lower-case \"txt\" is skipped, with a line on standard error; a\n"
    "message with a wrong checksum is written as it is, with a line naming it.\n"
    "\n"
    "  --help        this text\n"
    "  --version     the version of LUMIPANE that dotreel comes with\n"
    "\n"
    "Exit status: 0, also when arguments were skipped; 1 when a text file could not\n"
    "be read or held no acceptable line, or an output could not be written.\n";

constexpr std::string_view kNoArgument =
    "usage: dotreel FILE.txt ... (dotreel --help shows more)\n";

// Why an argument that does not end in "txt" is skipped.
std::string skipReason(const std::string& argument) {
    // The folder test comes first, so a folder named like notes.TXT is called a folder. Next, a
    // case-insensitive .txt ending points to a case mistake, as in notes.TXT, and a leading dash
    // points to a mistaken option, as in --verbose.
    const std::string problem = lumipane::tools::inputFileProblem(pathFromUtf8(argument));
    if (problem == "is a folder, not a file")
        return "is a folder, not a .txt file";
    // An argument shorter than four characters is taken whole, so substr never starts past the
    // end.
    std::string ending = argument.substr(argument.size() >= 4 ? argument.size() - 4 : 0);
    for (char& c : ending)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ending == ".txt")
        return "the name must end in lower-case .txt";
    if (!argument.empty() && argument[0] == '-')
        return "not an option of dotreel, which takes only .txt files";
    return "not a .txt file";
}

void reportFailure(std::ostream& errors, const std::string& input, const std::string& output,
                   const ConvertResult& result) {
    // Every outcome makes one line that begins with this prefix and the input; the hex-case hint
    // is added only when no line was accepted.
    errors << "dotreel: " << input << ": ";
    switch (result.outcome) {
    case ConvertOutcome::InputUnreadable:
        errors << "cannot read: " << result.reason;
        break;
    case ConvertOutcome::NoMessage:
        errors << "no acceptable SysEx line";
        if (result.lowerCaseHex)
            errors << " (" << lumipane::tools::kUpperCaseHexHint << ")";
        errors << "; " << output << " not written";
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
    // So "xtxt" and "a.txt" match, while "txt" alone (nothing before it) and "a.txt.bak" do not.
    return std::regex_search(argument.begin(), argument.end(), textFile);
}

std::string outputNameFor(std::size_t argumentIndex) {
    return "sysexDotMovie" + std::to_string(argumentIndex) + ".midi";
}

int runCommandLine(std::span<const std::string> arguments, std::ostream& out,
                   std::ostream& errors) {
    using lumipane::tools::InfoRequest;
    // The program's path is left out of the help and version check, although the loop below still
    // visits it.
    const auto given = arguments.empty() ? arguments : arguments.subspan(1);
    switch (lumipane::tools::infoRequest(given)) {
    case InfoRequest::Help:
        out << kHelp;
        return 0;
    case InfoRequest::Version:
        out << lumipane::tools::versionText("dotreel");
        return 0;
    case InfoRequest::None:
        break;
    }
    if (given.empty())
        errors << kNoArgument;

    int status = 0;
    // The index counts from the program's path, so output names follow argument positions and
    // skipped arguments leave gaps: dotreel a.md b.txt writes sysexDotMovie2.midi.
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (!isTextFileArgument(argument)) {
            // The program's own path is examined too, but is no argument of the user's.
            if (index > 0)
                errors << "dotreel: skipped " << argument << ": " << skipReason(argument) << '\n';
            continue;
        }
        const std::string output = outputNameFor(index);
        // Both files are checked before converting, and when both have a problem only the input's
        // is reported.
        std::string problem = lumipane::tools::inputFileProblem(pathFromUtf8(argument));
        const std::string outputProblem = lumipane::tools::outputFileProblem(output, true);
        if (!problem.empty() || !outputProblem.empty()) {
            errors << "dotreel: ";
            if (!problem.empty())
                errors << argument << ": " << problem << '\n';
            else
                errors << argument << ": cannot write " << output << ": " << outputProblem << '\n';
            status = 1;
            continue;
        }
        const ConvertResult result = convertFile(pathFromUtf8(argument), output);
        if (result.outcome != ConvertOutcome::Written) {
            reportFailure(errors, argument, output, result);
            status = 1;
        } else if (!result.checksumReport.empty()) {
            errors << "dotreel: " << argument << ": " << result.checksumReport << '\n';
        }
    }
    return status;
}

} // namespace dotreel
