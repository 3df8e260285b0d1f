/*
 * Reads a Standard MIDI File image strictly and streams its parts to an SmfVisitor. parseSmf
 * checks the MThd header and passes it to the visitor, which may stop the read. It then walks the
 * chunks, skipping every chunk that is not MTrk and handing each MTrk body to a TrackReader.
 * TrackReader decodes delta times, running status, channel messages and meta, SysEx and escape
 * events, checks every read against the end of its chunk, and returns the first fault as a short
 * reason. Event data pointers point into the caller's vector and stay usable only while that
 * vector does.
 */
#include "SmfParser.h"

#include <utility>

namespace lumipane::play {
namespace {

// Status bytes that open a meta, SysEx or escape event, and the meta type that closes a track.
constexpr uint8_t kMeta = 0xFF;
constexpr uint8_t kSysEx = 0xF0;
constexpr uint8_t kEscape = 0xF7;
constexpr uint8_t kEndOfTrack = 0x2F;

// Shortest data each meta type that carries fields needs; others may be any length.
size_t metaMinimumSize(uint8_t type) {
    // With these minimums a tempo event of two bytes, for example, is refused as damaged; text and
    // other unlisted types may be empty.
    switch (type) {
    case 0x00: // sequence number: none, or two bytes
        return 0;
    case 0x20: // channel prefix
    case 0x21: // port
        return 1;
    case 0x51: // tempo: microseconds per quarter in three bytes
        return 3;
    case 0x54: // SMPTE offset
        return 5;
    case 0x58: // time signature
        return 4;
    case 0x59: // key signature
        return 2;
    default:
        return 0;
    }
}

uint32_t bigEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

int bigEndian16(const uint8_t* bytes) {
    return int(bytes[0]) << 8 | int(bytes[1]);
}

// Compares the four type letters only; the caller must make sure four bytes can be read.
bool isChunk(const uint8_t* bytes, const char (&type)[5]) {
    return bytes[0] == uint8_t(type[0]) && bytes[1] == uint8_t(type[1]) &&
           bytes[2] == uint8_t(type[2]) && bytes[3] == uint8_t(type[3]);
}

// One MTrk chunk's events, never reading outside [position, end).
class TrackReader {
  public:
    TrackReader(const uint8_t* begin, const uint8_t* end, SmfVisitor& visitor)
        : position_(begin), end_(end), visitor_(visitor) {}

    // Empty on success, else why the track is damaged.
    std::string read() {
        // tick adds up the deltas from 0, and a runningStatus of 0 means no status is in force
        // yet.
        visitor_.trackStart();
        int64_t tick = 0;
        uint8_t runningStatus = 0;
        while (position_ < end_) {
            uint32_t delta = 0;
            if (!readNumber(delta))
                return reason_;
            // Deltas 96, 0, 48 give ticks 96, 96, 144, the absolute position within this track.
            tick += delta;
            uint8_t byte = 0;
            if (!readByte(byte))
                return reason_;
            SmfEvent event;
            event.tick = tick;
            // A data byte where a status belongs reuses the last channel status. Stepping back
            // lets readChannelMessage read it as data1, so 90 3C 40 followed by 3E 40 yields a
            // second note-on, for key 0x3E.
            if (byte < 0x80) {
                if (runningStatus == 0)
                    return "a data byte with no running status";
                --position_; // the byte is the message's first data byte
                byte = runningStatus;
            }
            // Only channel messages, 0x80..0xEF, set running status.
            if (byte < 0xF0) {
                runningStatus = byte;
                if (!readChannelMessage(byte, event))
                    return reason_;
                visitor_.event(event);
                continue;
            }
            // SysEx and meta events cancel running status.
            runningStatus = 0;
            if (byte == kMeta) {
                uint8_t type = 0;
                if (!readByte(type) || !readData(event))
                    return reason_;
                // The length is checked after readData, which has already confirmed that the data
                // lies inside the track.
                if (event.size < metaMinimumSize(type))
                    return "a meta event shorter than its type needs";
                event.kind = SmfEventKind::Meta;
                event.data1 = type;
                visitor_.event(event);
                // Returning here means trackEnd is called once per track, with the end event's
                // tick.
                if (type == kEndOfTrack) {
                    visitor_.trackEnd(tick);
                    return {}; // anything after it in the chunk is not part of the track
                }
            } else if (byte == kSysEx || byte == kEscape) {
                if (!readData(event))
                    return reason_;
                event.kind = byte == kSysEx ? SmfEventKind::SysEx : SmfEventKind::Escape;
                visitor_.event(event);
            } else {
                // Any other system byte (F1..FE except F7) is refused, with the byte shown as two
                // hex digits; F2, for example, gives "F2".
                static const char kHex[] = "0123456789ABCDEF";
                return std::string("an unexpected status byte ") + kHex[byte >> 4] +
                       kHex[byte & 15];
            }
        }
        // A chunk with no end-of-track event ends at the tick of its last event.
        visitor_.trackEnd(tick);
        return {};
    }

  private:
    bool fail(const char* reason) {
        reason_ = reason;
        return false;
    }

    // Every byte the reader takes passes through here, which is what keeps all reads inside
    // [position_, end_).
    bool readByte(uint8_t& byte) {
        if (position_ == end_)
            return fail("an event runs past the end of its track");
        byte = *position_++;
        return true;
    }

    // A variable-length quantity: seven bits a byte, at most four bytes.
    bool readNumber(uint32_t& value) {
        value = 0;
        // For example, 81 00 gives 128. Four bytes carry at most 28 bits, and a fourth byte that
        // still has its top bit set is refused.
        for (int count = 0; count < 4; ++count) {
            uint8_t byte = 0;
            if (!readByte(byte))
                return false;
            value = value << 7 | (byte & 0x7F);
            if (byte < 0x80)
                return true;
        }
        return fail("a variable-length number longer than four bytes");
    }

    bool readDataByte(uint8_t& byte) {
        if (!readByte(byte))
            return false;
        if (byte >= 0x80)
            return fail("a status byte where a data byte belongs");
        return true;
    }

    bool readChannelMessage(uint8_t status, SmfEvent& event) {
        event.kind = SmfEventKind::Channel;
        event.status = status;
        if (!readDataByte(event.data1))
            return false;
        const uint8_t type = status & 0xF0;
        // Program change and channel pressure carry one data byte, so data2 keeps its default 0
        // for them.
        const bool oneDataByte = type == 0xC0 || type == 0xD0; // program, channel pressure
        return oneDataByte || readDataByte(event.data2);
    }

    // A length followed by that many bytes, all inside the track.
    bool readData(SmfEvent& event) {
        uint32_t size = 0;
        if (!readNumber(size))
            return false;
        // Compared as sizes, so a huge length cannot wrap the pointer; a zero length is accepted
        // and consumes nothing.
        if (size > size_t(end_ - position_))
            return fail("an event runs past the end of its track");
        event.data = position_;
        event.size = size;
        position_ += size;
        return true;
    }

    const uint8_t* position_;
    const uint8_t* const end_;
    SmfVisitor& visitor_;
    std::string reason_;
};

SmfParseResult refuse(SmfOutcome outcome, std::string reason) {
    return {outcome, std::move(reason)};
}

} // namespace

SmfParseResult parseSmf(const std::vector<uint8_t>& file, SmfVisitor& visitor) {
    constexpr size_t kChunkHeaderSize = 8; // type and 32-bit length
    constexpr size_t kHeaderFieldsSize = 6;
    const uint8_t* const begin = file.data();
    const size_t fileSize = file.size();
    // The size test comes first because isChunk reads four bytes.
    if (fileSize < 4 || !isChunk(begin, "MThd"))
        return refuse(SmfOutcome::NotSmf, "no MThd header at the start");
    // Eight bytes of chunk header plus six header fields: at least 14 bytes.
    if (fileSize < kChunkHeaderSize + kHeaderFieldsSize)
        return refuse(SmfOutcome::NotSmf, "the header is cut short");
    const uint32_t headerSize = bigEndian32(begin + 4);
    if (headerSize < kHeaderFieldsSize)
        return refuse(SmfOutcome::Damaged, "a header shorter than six bytes");
    // fileSize is at least 14 here, so fileSize - 8 cannot underflow.
    if (headerSize > fileSize - kChunkHeaderSize)
        return refuse(SmfOutcome::Damaged, "the header runs past the end of the file");
    SmfHeader header;
    header.format = bigEndian16(begin + 8);
    header.trackCount = bigEndian16(begin + 10);
    header.division = bigEndian16(begin + 12);
    // The visitor sees the header before the track count is checked, so an unsupported format is
    // reported as Stopped even with zero tracks.
    if (!visitor.header(header))
        return refuse(SmfOutcome::Stopped, {});
    if (header.trackCount == 0)
        return refuse(SmfOutcome::Damaged, "no tracks");

    // Header bytes beyond the six fields are skipped; headerSize 6 puts the first chunk at byte
    // 14.
    size_t position = kChunkHeaderSize + headerSize; // extra header bytes skipped
    int tracksRead = 0;
    // Only MTrk chunks count toward trackCount; other chunks are stepped over without limit.
    while (tracksRead < header.trackCount) {
        const size_t left = fileSize - position;
        if (left == 0)
            return refuse(SmfOutcome::Damaged, "fewer tracks than the header says");
        if (left < kChunkHeaderSize)
            return refuse(SmfOutcome::Damaged, "a chunk header runs past the end of the file");
        const uint8_t* const chunk = begin + position;
        const uint32_t chunkSize = bigEndian32(chunk + 4);
        const bool isTrack = isChunk(chunk, "MTrk");
        // left is at least 8 here, so the subtraction is safe.
        if (chunkSize > left - kChunkHeaderSize)
            return refuse(SmfOutcome::Damaged, isTrack ? "a track runs past the end of the file"
                                                       : "a chunk runs past the end of the file");
        const uint8_t* const body = chunk + kChunkHeaderSize;
        if (isTrack) {
            std::string reason = TrackReader(body, body + chunkSize, visitor).read();
            if (!reason.empty())
                return refuse(SmfOutcome::Damaged, std::move(reason));
            ++tracksRead;
        }
        // Cannot pass fileSize, since chunkSize is at most left - 8.
        position += kChunkHeaderSize + chunkSize;
    }
    // A default result is Read with an empty reason.
    return {};
}

} // namespace lumipane::play
