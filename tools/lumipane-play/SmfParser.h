#pragma once
// The chunk and event structure of a Standard MIDI File, read strictly: every
// length is checked against the bytes that hold it, so a damaged file is
// refused with a reason and never read past its end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumipane::play {

struct SmfHeader {
    int format = 0;     // 0, 1 or 2 as the file says (any 16-bit value)
    int trackCount = 0; // MTrk chunks to read
    int division = 0;   // the raw division word
};

enum class SmfEventKind : uint8_t {
    Channel, // status 0x80..0xEF with its one or two data bytes
    Meta,    // FF type length data
    SysEx,   // F0 length data (data does not repeat the F0)
    Escape,  // F7 length data
};

struct SmfEvent {
    int64_t tick = 0; // from the start of its track
    SmfEventKind kind = SmfEventKind::Channel;
    uint8_t status = 0; // Channel: the (possibly running) status byte
    uint8_t data1 = 0;  // Channel: first data byte; Meta: the type
    uint8_t data2 = 0;  // Channel: second data byte (0 for the one-byte kinds)
    // Meta, SysEx, Escape: the event's data, inside the file's bytes.
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Receives the file's parts in file order.
class SmfVisitor {
  public:
    virtual ~SmfVisitor() = default;
    // Returning false stops reading (SmfOutcome::Stopped).
    virtual bool header(const SmfHeader& header) = 0;
    virtual void trackStart() = 0;
    virtual void event(const SmfEvent& event) = 0;
    // The track's end: its end-of-track event, or the last event of a track
    // that has none.
    virtual void trackEnd(int64_t endTick) = 0;
};

enum class SmfOutcome {
    Read,    // header and all its tracks read
    NotSmf,  // no MIDI file header
    Damaged, // the header or a track breaks the format
    Stopped, // the visitor declined the header
};

struct SmfParseResult {
    SmfOutcome outcome = SmfOutcome::Read;
    std::string reason; // NotSmf and Damaged: what is wrong, in a few words
};

// Reads the header, then the header's number of MTrk chunks; other chunk types
// are skipped and bytes after the last track are ignored. On a NotSmf or
// Damaged outcome the visitor may already have seen part of the file.
SmfParseResult parseSmf(const std::vector<uint8_t>& file, SmfVisitor& visitor);

} // namespace lumipane::play
