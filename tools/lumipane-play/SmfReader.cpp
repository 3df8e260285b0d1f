#include "SmfReader.h"

#include "SongTiming.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mfmidi.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

namespace lumipane::play {
namespace {

// An event before its ticks are turned into samples.
struct TickEvent {
    int64_t tick;
    SongEvent event;
};

class SmfEventCollector : public Midifile_reader {
  public:
    explicit SmfEventCollector(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    std::vector<TickEvent> events;
    std::vector<uint8_t> sysexPool;
    std::vector<TempoChange> tempos;
    std::string error;
    int format = -1;
    int division = 0;
    int64_t endTick = 0;

  protected:
    void* Mf_malloc(size_t size) override { return std::malloc(size); }
    void Mf_free(void* obj, size_t) override { std::free(obj); }
    int Mf_getc() override { return position_ < bytes_.size() ? bytes_[position_++] : EOF; }
    void Mf_error(char* message) override {
        if (error.empty())
            error = message ? message : "unreadable MIDI data";
    }
    void Mf_header(int fileFormat, int, int fileDivision) override {
        format = fileFormat;
        division = fileDivision;
    }
    void Mf_starttrack() override { pending_.clear(); }
    void Mf_endtrack() override {
        if (Mf_currtime > endTick)
            endTick = Mf_currtime;
    }
    void Mf_eot() override {}

    void Mf_on(int channel, int key, int velocity) override {
        // A note-on of velocity 0 is a note-off, which the display ignores.
        if (velocity > 0)
            addChannelEvent(SongEventKind::NoteOn, channel, key, velocity);
    }
    void Mf_controller(int channel, int number, int value) override {
        addChannelEvent(SongEventKind::Controller, channel, number, value);
    }
    void Mf_program(int channel, int program) override {
        addChannelEvent(SongEventKind::ProgramChange, channel, 0, program);
    }
    void Mf_tempo(int microsPerQuarter) override {
        if (microsPerQuarter > 0)
            tempos.push_back({Mf_currtime, microsPerQuarter});
    }

    // An F0 event: a complete message, or the first packet of one that F7
    // escape events continue.
    void Mf_sysex(int size, unsigned char* bytes) override {
        pending_.assign(bytes, bytes + size);
        finishSysexIfComplete();
    }
    // An F7 escape event: continues a pending message, or carries a whole
    // message (starting with F0) that the writer chose to escape.
    void Mf_arbitrary(int size, unsigned char* bytes) override {
        if (size <= 0)
            return;
        if (!pending_.empty())
            pending_.insert(pending_.end(), bytes, bytes + size);
        else if (bytes[0] == 0xF0)
            pending_.assign(bytes, bytes + size);
        else
            return; // other escaped bytes (song select, real-time) mean nothing here
        finishSysexIfComplete();
    }

    void Mf_off(int, int, int) override {}
    void Mf_pressure(int, int, int) override {}
    void Mf_pitchbend(int, int, int) override {}
    void Mf_chanpressure(int, int) override {}
    void Mf_chanprefix(int) override {}
    void Mf_portprefix(int) override {}
    void Mf_metamisc(int, int, unsigned char*) override {}
    void Mf_seqnum(int) override {}
    void Mf_smpte(int, int, int, int, int) override {}
    void Mf_timesig(int, int, int, int) override {}
    void Mf_keysig(int, int) override {}
    void Mf_sqspecific(int, unsigned char*) override {}
    void Mf_text(int, int, unsigned char*) override {}

  private:
    void addChannelEvent(SongEventKind kind, int channel, int number, int value) {
        SongEvent event;
        event.kind = kind;
        event.channel = uint8_t(channel & 15);
        event.number = uint8_t(number & 0x7F);
        event.value = uint8_t(value & 0x7F);
        events.push_back({Mf_currtime, event});
    }

    void finishSysexIfComplete() {
        if (pending_.empty() || pending_.back() != 0xF7)
            return;
        SongEvent event;
        event.kind = SongEventKind::SysEx;
        event.sysexOffset = uint32_t(sysexPool.size());
        event.sysexSize = uint32_t(pending_.size());
        sysexPool.insert(sysexPool.end(), pending_.begin(), pending_.end());
        events.push_back({Mf_currtime, event});
        pending_.clear();
    }

    const std::vector<uint8_t>& bytes_;
    size_t position_ = 0;
    std::vector<uint8_t> pending_; // SysEx packets waiting for their F7
};

// What the reader found, as plain data that can cross a pipe.
struct CollectedSmf {
    std::string error;
    int format = -1;
    int division = 0;
    int64_t endTick = 0;
    std::vector<TempoChange> tempos;
    std::vector<TickEvent> events;
    std::vector<uint8_t> sysexPool;
};

CollectedSmf collectSmf(const std::vector<uint8_t>& fileBytes) {
    SmfEventCollector collector(fileBytes);
    collector.midifile();
    collector.finalize();
    CollectedSmf result;
    result.error = std::move(collector.error);
    result.format = collector.format;
    result.division = collector.division;
    result.endTick = collector.endTick;
    result.tempos = std::move(collector.tempos);
    result.events = std::move(collector.events);
    result.sysexPool = std::move(collector.sysexPool);
    return result;
}

bool writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

template <typename T> bool writeVector(int fd, const std::vector<T>& items) {
    static_assert(std::is_trivially_copyable_v<T>);
    const uint64_t count = items.size();
    return writeAll(fd, &count, sizeof count) && writeAll(fd, items.data(), count * sizeof(T));
}

bool writeCollected(int fd, const CollectedSmf& found) {
    const int64_t header[3] = {found.format, found.division, found.endTick};
    const std::vector<char> error(found.error.begin(), found.error.end());
    return writeAll(fd, header, sizeof header) && writeVector(fd, error) &&
           writeVector(fd, found.tempos) && writeVector(fd, found.events) &&
           writeVector(fd, found.sysexPool);
}

// Reads a stream written by writeCollected; false when it is cut short.
class CollectedReader {
  public:
    explicit CollectedReader(const std::vector<char>& bytes) : bytes_(bytes) {}
    bool read(void* out, size_t size) {
        if (bytes_.size() - position_ < size)
            return false;
        if (size == 0)
            return true; // an empty vector's data() may be null
        std::memcpy(out, bytes_.data() + position_, size);
        position_ += size;
        return true;
    }
    template <typename T> bool readVector(std::vector<T>& items) {
        uint64_t count = 0;
        if (!read(&count, sizeof count) || count > (bytes_.size() - position_) / sizeof(T))
            return false;
        items.resize(count);
        return read(items.data(), count * sizeof(T));
    }

  private:
    const std::vector<char>& bytes_;
    size_t position_ = 0;
};

bool readCollected(const std::vector<char>& bytes, CollectedSmf& found) {
    CollectedReader reader(bytes);
    int64_t header[3];
    std::vector<char> error;
    if (!reader.read(header, sizeof header) || !reader.readVector(error) ||
        !reader.readVector(found.tempos) || !reader.readVector(found.events) ||
        !reader.readVector(found.sysexPool))
        return false;
    found.format = int(header[0]);
    found.division = int(header[1]);
    found.endTick = header[2];
    found.error.assign(error.begin(), error.end());
    return true;
}

// The MIDI file library crashes on some damaged files (a meta event shorter
// than its type needs), so it reads in a child process: a crash there becomes
// a refused file instead of taking the player down.
bool collectSmfIsolated(const std::vector<uint8_t>& fileBytes, CollectedSmf& found) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return false;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        // A crash here is an expected outcome for some files: let the child
        // die quietly, with no crash report and no core file.
        const struct rlimit noCore = {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGSEGV, SIG_DFL);
        std::signal(SIGBUS, SIG_DFL);
        std::signal(SIGFPE, SIG_DFL);
        std::signal(SIGABRT, SIG_DFL);
        const bool sent = writeCollected(pipeEnds[1], collectSmf(fileBytes));
        ::close(pipeEnds[1]);
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::vector<char> received;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        received.insert(received.end(), chunk, chunk + got);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return exitedCleanly && readCollected(received, found);
}

} // namespace

SongLoad readMidiFile(const std::vector<uint8_t>& fileBytes) {
    SongLoad load;
    CollectedSmf collector;
    if (!collectSmfIsolated(fileBytes, collector)) {
        load.error = "damaged Standard MIDI File (the MIDI file reader failed on it)";
        return load;
    }
    if (!collector.error.empty()) {
        if (collector.format < 0)
            load.error = "not a Standard MIDI File (" + collector.error + ")";
        else
            load.error = "damaged Standard MIDI File (" + collector.error + ")";
        return load;
    }
    if (collector.format != 0 && collector.format != 1) {
        load.error = "Standard MIDI File format " + std::to_string(collector.format) +
                     " is not supported (only formats 0 and 1)";
        return load;
    }
    // Delta times longer than the format's four bytes can overflow the reader's
    // running time below zero: that is damage, not a place in the song.
    const auto beforeStart = [](const auto& timed) { return timed.tick < 0; };
    if (std::any_of(collector.events.begin(), collector.events.end(), beforeStart) ||
        std::any_of(collector.tempos.begin(), collector.tempos.end(), beforeStart)) {
        load.error = "damaged Standard MIDI File (a delta time out of range)";
        return load;
    }
    SongTiming timing;
    if (!timingFromDivision(collector.division, timing)) {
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
        tickEvent.event.sample = tickToSample(timing, tickEvent.tick, kSampleRate);
        song.events.push_back(tickEvent.event);
    }
    song.endSample = tickToSample(timing, collector.endTick, kSampleRate);
    if (!finishSong(song)) {
        load.song = Song{};
        load.error = "the song is longer than 24 hours";
    }
    return load;
}

} // namespace lumipane::play
