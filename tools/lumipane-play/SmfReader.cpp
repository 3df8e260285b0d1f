/*
 * Turns a Standard MIDI File into a Song. SmfEventCollector, driven by parseSmf, keeps note-ons of
 * nonzero velocity, controllers, program changes, tempo changes and complete SysEx messages, each
 * at its track tick, along with the latest track end. readMidiFile turns the parse outcome into an
 * error message or builds a SongTiming from the division and tempos. It then converts each tick to
 * a sample at kSampleRate and lets finishSong order the events and bound the end. SysEx bytes are
 * kept in one pool that each event indexes by offset and size.
 */
#include "SmfReader.h"

#include "SmfParser.h"
#include "SongTiming.h"

#include <string>

namespace lumipane::play {
namespace {

// An event before its ticks are turned into samples.
struct TickEvent {
    int64_t tick;
    SongEvent event;
};

// Keeps what the display reacts to from the parser's events.
class SmfEventCollector : public SmfVisitor {
  public:
    // Events from all tracks in the order read, not yet in time order; finishSong sorts them after
    // conversion.
    std::vector<TickEvent> events;
    std::vector<uint8_t> sysexPool;
    // Tempo changes from every track, in the order read; tempos of zero are not kept.
    std::vector<TempoChange> tempos;
    SmfHeader fileHeader;
    int64_t endTick = 0;

    bool header(const SmfHeader& header) override {
        fileHeader = header;
        // Any other format makes parseSmf stop with Stopped, and readMidiFile reports the format
        // number kept here.
        return header.format == 0 || header.format == 1;
    }
    // Cleared at each track so that an unfinished SysEx never joins packets from a later track.
    void trackStart() override { pending_.clear(); }
    void trackEnd(int64_t tick) override {
        if (tick > endTick)
            endTick = tick;
    }

    void event(const SmfEvent& event) override {
        switch (event.kind) {
        case SmfEventKind::Channel:
            channelEvent(event);
            break;
        case SmfEventKind::Meta:
            if (event.data1 == 0x51) {
                const int64_t microsPerQuarter =
                    int64_t(event.data[0]) << 16 | int64_t(event.data[1]) << 8 | event.data[2];
                if (microsPerQuarter > 0)
                    tempos.push_back({event.tick, microsPerQuarter});
            }
            break;
        case SmfEventKind::SysEx:
            // A complete message, or the first packet of one that F7 escape
            // events continue.
            pending_.assign(1, 0xF0);
            pending_.insert(pending_.end(), event.data, event.data + event.size);
            finishSysexIfComplete(event.tick);
            break;
        case SmfEventKind::Escape:
            // Continues a pending message, or carries a whole message (starting
            // with F0) that the writer chose to escape.
            if (event.size == 0)
                break;
            if (!pending_.empty())
                pending_.insert(pending_.end(), event.data, event.data + event.size);
            else if (event.data[0] == 0xF0)
                pending_.assign(event.data, event.data + event.size);
            else
                break; // other escaped bytes (song select, real-time) mean nothing here
            finishSysexIfComplete(event.tick);
            break;
        }
    }

  private:
    void channelEvent(const SmfEvent& event) {
        switch (event.status & 0xF0) {
        // The velocity test drops note-offs written as note-ons of velocity 0.
        case 0x90:
            // A note-on of velocity 0 is a note-off, which the display ignores.
            if (event.data2 > 0)
                addChannelEvent(event, SongEventKind::NoteOn, event.data1, event.data2);
            break;
        case 0xB0:
            addChannelEvent(event, SongEventKind::Controller, event.data1, event.data2);
            break;
        case 0xC0:
            // A program change has one data byte, so the program goes in value and number is 0.
            addChannelEvent(event, SongEventKind::ProgramChange, 0, event.data1);
            break;
        default:
            break;
        }
    }

    void addChannelEvent(const SmfEvent& from, SongEventKind kind, uint8_t number, uint8_t value) {
        SongEvent event;
        event.kind = kind;
        event.channel = from.status & 15;
        event.number = number;
        event.value = value;
        events.push_back({from.tick, event});
    }

    void finishSysexIfComplete(int64_t tick) {
        // A message counts as complete once its last byte is F7, and it takes the tick of the
        // packet that completed it.
        if (pending_.empty() || pending_.back() != 0xF7)
            return;
        SongEvent event;
        event.kind = SongEventKind::SysEx;
        event.sysexOffset = uint32_t(sysexPool.size());
        event.sysexSize = uint32_t(pending_.size());
        sysexPool.insert(sysexPool.end(), pending_.begin(), pending_.end());
        events.push_back({tick, event});
        pending_.clear();
    }

    std::vector<uint8_t> pending_; // SysEx packets waiting for their F7
};

} // namespace

SongLoad readMidiFile(const std::vector<uint8_t>& fileBytes) {
    SongLoad load;
    SmfEventCollector collector;
    const SmfParseResult parsed = parseSmf(fileBytes, collector);
    switch (parsed.outcome) {
    case SmfOutcome::NotSmf:
        load.error = "not a Standard MIDI File (" + parsed.reason + ")";
        return load;
    case SmfOutcome::Damaged:
        load.error = "damaged Standard MIDI File (" + parsed.reason + ")";
        return load;
    case SmfOutcome::Stopped:
        load.error = "Standard MIDI File format " + std::to_string(collector.fileHeader.format) +
                     " is not supported (only formats 0 and 1)";
        return load;
    case SmfOutcome::Read:
        break;
    }
    SongTiming timing;
    // A division that timingFromDivision cannot use refuses the file before any tick is converted.
    if (!timingFromDivision(collector.fileHeader.division, timing)) {
        load.error = "Standard MIDI File with an unusable time division";
        return load;
    }
    // Time-code files keep their fixed rate; tempo events do not apply to them.
    if (timing.ticksPerQuarter != 0)
        timing.tempos = std::move(collector.tempos);
    prepareTiming(timing);

    Song& song = load.song;
    song.sysexBytes = std::move(collector.sysexPool);
    song.events.reserve(collector.events.size());
    for (TickEvent& tickEvent : collector.events) {
        // Each event's tick becomes a sample position at kSampleRate through the prepared timing.
        tickEvent.event.sample = tickToSample(timing, tickEvent.tick, kSampleRate);
        song.events.push_back(tickEvent.event);
    }
    song.endSample = tickToSample(timing, collector.endTick, kSampleRate);
    // On failure the partly built song is replaced by an empty one, so a refused load carries no
    // events.
    if (!finishSong(song)) {
        load.song = Song{};
        load.error = "the song is longer than 24 hours";
    }
    return load;
}

} // namespace lumipane::play
