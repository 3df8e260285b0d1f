#include "SongPlayer.h"

#include <algorithm>

namespace lumipane::play {
namespace {

bool addEvent(PluginSession& session, const Song& song, const SongEvent& event, int offset) {
    switch (event.kind) {
    case SongEventKind::NoteOn:
        return session.addNoteOn(event.channel, event.number, event.value, offset);
    case SongEventKind::Controller:
        return session.addMappedController(event.channel, event.number, event.value, offset);
    case SongEventKind::ProgramChange:
        return session.addMappedController(event.channel, kProgramChangeController, event.value,
                                           offset);
    case SongEventKind::SysEx:
        return session.addSysex(song.sysexBytes.data() + event.sysexOffset, event.sysexSize,
                                offset);
    }
    return true;
}

PlayedFrame capture(PluginSession& session, int64_t songMillis) {
    PlayedFrame played;
    played.songMillis = songMillis;
    const DisplayFrame frame = session.captureFrame(songMillis);
    played.look = lookOf(session.engine());
    played.picture = pictureOf(frame, played.look);
    bool quiet = frame.shownPage < 0 && session.engine().textMode == TextMode::InstrumentLine;
    for (int c = 0; c < kChannelCount && quiet; ++c)
        quiet = frame.bars[c] == 0 && frame.peaks[c] == 0;
    played.atRest = quiet;
    return played;
}

} // namespace

void playSong(PluginSession& session, const Song& song, const std::vector<int64_t>& atMillis,
              const FrameSink& sink, const ProgressSink& progress, const FramePace& pace) {
    const bool periodic = atMillis.empty();
    const int64_t lastSample = song.endSample + sampleAtMillis(kMaxTailMillis);
    size_t nextEvent = 0;
    size_t nextAt = 0;
    int64_t frameIndex = 0;
    int64_t position = 0;
    const auto nextCaptureMillis = [&]() -> int64_t {
        return periodic ? pace.millisOf(frameIndex)
                        : (nextAt < atMillis.size() ? atMillis[nextAt] : -1);
    };
    for (;;) {
        // The timer ticks between blocks: every capture due by now happens here.
        for (;;) {
            const int64_t millis = nextCaptureMillis();
            // Due once the block holding the frame's own sample has been played.
            if (millis < 0 || sampleAtMillis(millis) >= position)
                break;
            const PlayedFrame played = capture(session, millis);
            if (!sink(played))
                return;
            ++frameIndex;
            ++nextAt;
            if (!periodic && nextAt == atMillis.size())
                return;
            if (periodic && position >= song.endSample && nextEvent == song.events.size() &&
                played.atRest)
                return;
        }
        if (position >= lastSample && (periodic || nextAt >= atMillis.size()))
            return;

        int64_t blockEnd = position + kBlockSamples;
        // A frame shows the display at its song time, so the block stops there, just
        // after the frame's sample: events at that very time appear in it, later ones
        // must not.
        if (const int64_t millis = nextCaptureMillis(); millis >= 0)
            blockEnd = std::min(blockEnd, std::max(position + 1, sampleAtMillis(millis) + 1));
        while (nextEvent < song.events.size() && song.events[nextEvent].sample < blockEnd) {
            const SongEvent& event = song.events[nextEvent];
            const int offset = int(event.sample > position ? event.sample - position : 0);
            if (addEvent(session, song, event, offset)) {
                ++nextEvent;
                continue;
            }
            // The block's lists are full: end the block before this event so
            // that it starts the next one. An event that doesn't fit even an
            // empty block is dropped.
            if (offset > 0)
                blockEnd = position + offset;
            else if (session.blockIsEmpty())
                ++nextEvent;
            else
                blockEnd = position + 1;
            if (offset > 0 || !session.blockIsEmpty())
                break;
        }
        session.process(int(blockEnd - position));
        position = blockEnd;
        if (progress)
            progress(position, song.endSample);
    }
}

} // namespace lumipane::play
