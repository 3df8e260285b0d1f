#pragma once

// Converts one text file of hex SysEx lines into one Standard MIDI File. The file is
// built under a temporary name beside the output and renamed over it only once it is
// complete and holds at least one message, so a failed run never touches a file that
// was there before and leaves no partial file behind.

#include <cstddef>
#include <filesystem>
#include <string>

namespace dotreel {

enum class ConvertOutcome {
    Written,
    InputUnreadable,  // the input can't be opened or a read failed
    NoMessage,        // no line of the input is an acceptable message
    OutputUnwritable, // the output can't be created, written or put in place
    TrackTooLong      // the messages don't fit a track's 32-bit length
};

struct ConvertResult {
    ConvertOutcome outcome = ConvertOutcome::Written;
    std::size_t messageCount = 0;
    std::string reason; // the system's words for an input or output failure
    // NoMessage only: a line would have been accepted with its hex digits in upper case.
    bool lowerCaseHex = false;
    // Written only: where messages carry a wrong checksum, or empty.
    std::string checksumReport;
};

ConvertResult convertFile(const std::filesystem::path& inputPath,
                          const std::filesystem::path& outputPath);

} // namespace dotreel
