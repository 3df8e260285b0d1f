#pragma once
// The output file of a run: hex text lines (one message a line, as the plug-in
// exports them and dotreel reads them) or a one-track Standard MIDI File with each
// page at its own time. Either is written under a temporary name beside the output
// and takes the output's name only when complete, so a failed run leaves no partial
// file and an earlier output of that name untouched.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "FrameStream.h"
#include "PageMessages.h"

namespace dotframes {

enum class OutputKind { HexText, MidiFile };

// ".txt" gives hex text, ".mid" or ".midi" a MIDI file (any case); others nothing.
std::optional<OutputKind> outputKindFor(const std::filesystem::path& path);

// A GS module needs this long after one data set before the next.
inline constexpr std::int64_t kDataSetGapMicros = 40000;
inline constexpr int kTicksPerQuarter = 480;

class PageOutput {
  public:
    virtual ~PageOutput() = default;
    virtual bool addPage(const PageFrame& page, std::string& error) = 0;
    // Completes the file (the animation ends at `endMicros`) and gives it its name.
    virtual bool finish(std::int64_t endMicros, std::string& error) = 0;
};

// Null with the reason when the temporary file can't be created. `tempoBpm` sets the
// MIDI file's tempo; pages keep their times whatever it is.
std::unique_ptr<PageOutput> createPageOutput(const std::filesystem::path& path, OutputKind kind,
                                             PageEncoder& encoder, double tempoBpm,
                                             std::string& error);

// Microseconds a quarter note lasts at `tempoBpm`, as the tempo event holds it.
std::uint32_t microsPerQuarter(double tempoBpm);

// When the R-Format show message follows its page message: a data-set gap later,
// or halfway to the next page when that comes sooner.
std::int64_t showDelayMicros(std::int64_t pageStart, std::int64_t nextStart);

} // namespace dotframes
