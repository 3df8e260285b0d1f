#pragma once
// The conventions dotreel, dotframes and lumipane-play share, written once: --help and
// --version do nothing else; a usage error is one line that points to --help; exit
// statuses; and the words for a path that cannot be read or written.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace lumipane::tools {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1; // a file or the plug-in could not be used
inline constexpr int kExitUsage = 2;   // the command line is wrong

// The version of LUMIPANE the tools come with.
const char* version();

enum class InfoRequest { None, Help, Version };

// --help (or -h) or --version among the arguments before a "--"; --help wins.
InfoRequest infoRequest(std::span<const std::string> arguments);

// "TOOL VERSION (LUMIPANE)" and a line end.
std::string versionText(std::string_view tool);

// "TOOL: MESSAGE (TOOL --help shows how to use it)" and a line end.
std::string usageErrorLine(std::string_view tool, std::string_view message);

// Why `path` cannot be read as a file ("no such file", "is a folder, not a file"),
// or empty when it is one.
std::string inputFileProblem(const std::filesystem::path& path);

// Why a file cannot be written at `path`: "is a folder, not a file", or, unless
// `force`, "exists already (give --force to replace it)"; empty when it can.
std::string outputFileProblem(const std::filesystem::path& path, bool force);

// Said when hex text is refused but would be read with its digits in upper case.
inline constexpr const char* kUpperCaseHexHint =
    "the hex digits must be upper case (F0 41 ..., not f0 41 ...)";

// Makes the folder `path` and any missing parents; false with the reason when it
// cannot (a file is in the way, no permission).
bool makeFolder(const std::filesystem::path& path, std::string& reason);

} // namespace lumipane::tools
