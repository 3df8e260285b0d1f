/*
 * Puts the conventions the tools share in one place: reading --help and --version, the version and
 * usage-error lines, and short reasons why a path cannot be read, written or made into a folder.
 * Each path check uses the error_code overloads, so a failed filesystem query gives a reason or an
 * empty string and never throws.
 */
#include "ToolConventions.h"

#include <system_error>

namespace lumipane::tools {

const char* version() {
    return LUMIPANE_VERSION;
}

InfoRequest infoRequest(std::span<const std::string> arguments) {
    InfoRequest request = InfoRequest::None;
    for (const std::string& argument : arguments) {
        // Arguments after "--" are operands, so a file named "--help" there is not read as a
        // request.
        if (argument == "--")
            break;
        // Returning at once lets --help win even over a --version given earlier; --version is only
        // remembered, so a later --help still wins.
        if (argument == "--help" || argument == "-h")
            return InfoRequest::Help;
        if (argument == "--version")
            request = InfoRequest::Version;
    }
    return request;
}

std::string versionText(std::string_view tool) {
    return std::string(tool) + " " + version() + " (LUMIPANE)\n";
}

std::string usageErrorLine(std::string_view tool, std::string_view message) {
    return std::string(tool) + ": " + std::string(message) + " (" + std::string(tool) +
           " --help shows how to use it)\n";
}

std::string inputFileProblem(const std::filesystem::path& path) {
    std::error_code failure;
    const auto status = std::filesystem::status(path, failure);
    // Only "missing" and "folder" are named. Any other type, including a status that could not be
    // read (type none), gives an empty answer.
    if (status.type() == std::filesystem::file_type::not_found)
        return "no such file";
    if (status.type() == std::filesystem::file_type::directory)
        return "is a folder, not a file";
    return {};
}

std::string outputFileProblem(const std::filesystem::path& path, bool force) {
    std::error_code failure;
    const auto status = std::filesystem::status(path, failure);
    if (status.type() == std::filesystem::file_type::directory)
        return "is a folder, not a file";
    // exists() on a status is false for not_found and for a status that could not be determined,
    // so only a known, present non-folder is refused without --force.
    if (!force && std::filesystem::exists(status))
        return "exists already (give --force to replace it)";
    return {};
}

bool makeFolder(const std::filesystem::path& path, std::string& reason) {
    std::error_code failure;
    // An existing folder counts as made; nothing is created or checked further.
    if (std::filesystem::is_directory(path, failure))
        return true;
    if (std::filesystem::exists(path, failure)) {
        reason = "is a file, not a folder";
        return false;
    }
    // Creates every missing parent as well; any failure leaves its message in the reason.
    std::filesystem::create_directories(path, failure);
    if (failure) {
        reason = "cannot make the folder: " + failure.message();
        return false;
    }
    return true;
}

} // namespace lumipane::tools
