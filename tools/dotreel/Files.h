#pragma once

// The few file operations dotreel needs, on the platform's own terms: Windows file
// names are wide and reached through the _w functions, and a rename there does not
// replace an existing file unless asked to.

#include <cstdio>
#include <filesystem>
#include <string>

namespace dotreel {

// Opens an input for reading in binary mode: line ends are the line rule's business,
// and a text-mode read on Windows would end the file at its first 1AH byte.
std::FILE* openInput(const std::filesystem::path& path);

// Creates `path` for writing in binary mode, failing with EEXIST when it exists.
std::FILE* createNewOutput(const std::filesystem::path& path);

// Creates a new file beside `outputPath`, hidden and named after it, that no one else
// has; null with `errorNumber` set when none can be made (`temporaryPath` then empty).
// A complete output is moved into place with replaceFile, so a failed run never
// leaves a partial file under the output's name.
std::FILE* createTemporaryBeside(const std::filesystem::path& outputPath,
                                 std::filesystem::path& temporaryPath, int& errorNumber);

// Moves `from` over `to`, replacing it; false with errno set on failure.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

void removeFile(const std::filesystem::path& path);

// A path from a UTF-8 argument.
std::filesystem::path pathFromUtf8(const std::string& text);

} // namespace dotreel
