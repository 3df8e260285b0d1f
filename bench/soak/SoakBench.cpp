// A long run of one plug-in instance loaded from the bundle, its editor open
// off-screen and ticking at 30 frames a second of song time, under a display
// stream denser than a MIDI cable carries: dot pages and the messages that show
// them, texts, notes, CC 7 and 11 and program changes on all 16 channels.
//
// First --song-minutes of song time as fast as the machine goes (the host's
// clock simulated), then --realtime-minutes with every block paced by the wall
// clock. Memory and the process's handles (descriptors on Linux; kernel, GDI
// and USER objects on Windows) are sampled every song minute. Exits 1 when
// memory grows by more than --bound-mb from the end of the first minute (the
// warm-up) to the last sample, or when any handle count grows at all.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BusyBlockLoad.h"
#include "DisplayEngine.h"
#include "IOffscreenPlugView.h"
#include "ParameterChanges.h"
#include "ProcessFigures.h"
#include "SysexCodec.h"
#include "hosting/EventList.h"
#include "hosting/ModuleLoader.h"
#include "hosting/ParameterChanges.h"
#include "hosting/PluginInstance.h"
#include "hosting/ProcessBuffers.h"
#include "pluginterfaces/gui/iplugview.h"

namespace {

using namespace lumipane;
using namespace Steinberg;
using namespace Steinberg::Vst;
using Clock = std::chrono::steady_clock;

// Used for the processing setup, for pacing in real time and for counting song minutes.
constexpr double kSampleRate = 44100.0;
// Three blocks a frame: 30 frames a second of song time.
constexpr int kBlockSamples = 490;
// Three blocks of 490 samples are 1470 samples, 1/30 s at 44.1 kHz; the frame steps of 33, 33 and
// 34 ms add up to 100 ms every three frames, so the editor's clock keeps step with song time.
constexpr int kBlocksPerFrame = 3;
constexpr uint32 kFrameMilliseconds[kBlocksPerFrame] = {33, 33, 34};
// 441,000 / 490 = 900 blocks, exactly ten seconds.
constexpr int64_t kBlocksPerTenSeconds = int64_t(kSampleRate) * 10 / kBlockSamples;
// 2,646,000 samples, exactly 5400 blocks, so every minute boundary falls at the end of a block.
constexpr int64_t kSamplesPerMinute = int64_t(kSampleRate) * 60;

struct Options {
    double songMinutes = 30;
    double realtimeMinutes = 10;
    double boundMegabytes = 2;
};

void usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--song-minutes N] [--realtime-minutes M] [--bound-mb B]\n"
                 "  N minutes of song time as fast as it goes (default 30), then M minutes\n"
                 "  paced by the wall clock (default 10); fails when memory grows by more\n"
                 "  than B MB after the first minute (default 2) or any handle count grows.\n",
                 program);
}

// Each known flag must be followed by a value; an unknown flag or a missing value fails. strtod
// must use the whole argument, and !(x >= 0) rejects negatives and NaN; a repeated flag keeps its
// last value.
bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        double* target = nullptr;
        if (std::strcmp(argv[i], "--song-minutes") == 0)
            target = &options.songMinutes;
        else if (std::strcmp(argv[i], "--realtime-minutes") == 0)
            target = &options.realtimeMinutes;
        else if (std::strcmp(argv[i], "--bound-mb") == 0)
            target = &options.boundMegabytes;
        if (!target || i + 1 >= argc)
            return false;
        char* end = nullptr;
        *target = std::strtod(argv[++i], &end);
        if (end == argv[i] || *end != '\0' || !(*target >= 0))
            return false;
    }
    return true;
}

using Bytes = std::vector<uint8_t>;

// R-Format messages: a dot page written and then shown, and a text.
Bytes pageMessage(DisplayEngine& sender, int page, uint32_t pattern) {
    // Each row ORs the pattern shifted left by the row number with the pattern shifted right by 16
    // minus the row, keeping 16 dots, so the rows differ.
    sender.editPage = page;
    for (int row = 0; row < 16; ++row)
        sender.dotPages[page][row] = (pattern << row | pattern >> (16 - row)) & 0xFFFF;
    // The bytes are copied out because the same sender, and with it its message buffer, is used
    // again for every page.
    encodePageMessage(sender);
    return Bytes(sender.pageMessage, sender.pageMessage + kPageMessageSize);
}

// The show message carries the page number as its only data byte at address 20 00.
Bytes showMessage(int page) {
    return bench::rolandMessage(0x20, 0x00, Bytes{uint8_t(page)});
}

// The stream, one block at a time: every block carries 16 notes and all but
// one in three a display message, every frame a volume, expression and program
// change per channel. Pages come in the first ten seconds of every twenty only,
// so that texts and bars get the display in the rest.
class DisplayStream {
  public:
    // Texts and show messages are built once here, so fill only copies them into the event list.
    DisplayStream() : sender(std::make_unique<DisplayEngine>()) {
        events = owned(new vsthost::EventList);
        changes = owned(new vsthost::ParameterChanges(3 * kChannelCount + 1));
        static const char* const texts[] = {"LUMIPANE", "A TEXT TOO LONG FOR ONE LINE", "SOAK",
                                            "  CENTRED  ", "0123456789ABCDEF"};
        for (const char* text : texts)
            this->texts.push_back(bench::rolandMessage(0x00, 0x00, bench::textBytes(text)));
        for (int page = 0; page < kPageCount; ++page)
            shows.push_back(showMessage(page));
    }

    // Both lists are cleared first because the same objects are handed to the processor every
    // block.
    void fill(int64_t block) {
        events->clear();
        changes->clear();
        const int step = int(block % 3);
        // With 900 blocks per ten seconds, blocks 0..899 of every 1800 carry pages and blocks
        // 900..1799 do not.
        const bool pages = block % (2 * kBlocksPerTenSeconds) < kBlocksPerTenSeconds;
        // In page time, step 0 writes a page at offset 0 and shows it at offset 8, so the show
        // follows the write within the block; step 1, and step 0 outside page time, send a text;
        // step 2 sends no sysex.
        if (step == 0 && pages) {
            // Pages advance one per frame, cycling through all kPageCount of them.
            const int page = int((block / 3) % kPageCount);
            // The product with block gives a pattern that changes from block to block.
            events->addSysex(pageMessage(*sender, page, uint32_t(block * 2654435761u)), 0);
            events->addSysex(shows[size_t(page)], 8);
        } else if (step != 2) {
            events->addSysex(texts[size_t((block / 3) % int64_t(texts.size()))], 0);
        }
        for (int channel = 0; channel < kChannelCount; ++channel) {
            // Velocities run from 1/127 to 127/127, never 0.
            const float velocity = float((block * 7 + channel * 13) % 127 + 1) / 127.0f;
            // Offsets are (channel × 29) % 490, at most 435 for channel 15, all inside the block;
            // pitches run 36..83.
            events->addNoteOn(channel, velocity, (channel * 29) % kBlockSamples,
                              36 + int((block + channel) % 48));
        }
        if (step == 2) {
            for (int channel = 0; channel < kChannelCount; ++channel) {
                // Volume gets v and expression its complement; v steps once a frame through 0..127
                // divided by 127.
                const double v = double((block / 3 + channel * 11) % 128) / 127.0;
                changes->add(channelParameterId(channel, kVolumeController), v);
                changes->add(channelParameterId(channel, kExpressionController), 1.0 - v);
                changes->add(channelParameterId(channel, kProgramChangeController), v);
            }
        }
    }

    // Public, so main hands them to the buffers after each fill.
    IPtr<vsthost::EventList> events;
    IPtr<vsthost::ParameterChanges> changes;

  private:
    std::unique_ptr<DisplayEngine> sender;
    std::vector<Bytes> texts, shows;
};

// One row of the report, taken at the start, at each song minute and at the end.
struct Sample {
    double songMinute;
    const char* phase;
    double wallSeconds;
    bench::ProcessFigures figures;
    uint32_t pictureHash;
};

// The handle counts this platform keeps, by name.
struct Count {
    const char* name;
    // A pointer to the member of ProcessFigures holding this count, so one loop prints and checks
    // all four kinds.
    int bench::ProcessFigures::*figure;
};
constexpr Count kCounts[] = {{"fds", &bench::ProcessFigures::descriptors},
                             {"handles", &bench::ProcessFigures::handles},
                             {"gdi", &bench::ProcessFigures::gdiObjects},
                             {"user", &bench::ProcessFigures::userObjects}};

// A figure this platform does not keep is -1 and drops out of the header, the rows and the checks.
bool kept(const Count& count, const bench::ProcessFigures& figures) {
    return figures.*count.figure >= 0;
}

// XOR then multiply for each pixel, so the printed value changes when the editor's picture
// changes.
uint32_t hashPixels(const std::vector<uint32>& pixels) {
    uint32_t hash = 2166136261u;
    for (uint32 p : pixels)
        hash = (hash ^ p) * 16777619u;
    return hash;
}

} // namespace

// Exits with 2 for bad arguments or a plug-in or editor that cannot be opened, 1 when memory or a
// handle count grew, and 0 when flat.
int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        usage(argv[0]);
        return 2;
    }

    std::string error;
    auto module = vsthost::LoadedModule::load(LUMIPANE_BUNDLE_PATH, error);
    std::unique_ptr<vsthost::PluginInstance> plugin;
    if (module)
        plugin = vsthost::PluginInstance::create(*module, error);
    if (!plugin) {
        std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
        return 2;
    }
    ProcessSetup setup{kRealtime, kSample32, kBlockSamples, kSampleRate};
    plugin->processor()->setupProcessing(setup);
    plugin->component()->setActive(true);
    // Processing is set up before activation and started after it, the order VST 3 hosts follow.
    plugin->processor()->setProcessing(true);

    IPtr<IPlugView> view = owned(plugin->controller()->createView(ViewType::kEditor));
    IOffscreenPlugView* extension = nullptr;
    if (!view || view->queryInterface(IOffscreenPlugView::iid,
                                      reinterpret_cast<void**>(&extension)) != kResultOk) {
        std::fprintf(stderr, "the editor cannot be opened off-screen\n");
        return 2;
    }
    // queryInterface handed out a reference, which owned() takes over so it is released with the
    // pointer.
    IPtr<IOffscreenPlugView> offscreen = owned(extension);
    if (offscreen->attachedOffscreen() != kResultOk) {
        std::fprintf(stderr, "the editor cannot be opened off-screen\n");
        return 2;
    }
    ViewRect size;
    view->getSize(&size);
    // The pixel buffer is sized once from the editor's size and reused for every sample.
    std::vector<uint32> pixels(size_t(size.getWidth()) * size_t(size.getHeight()));

    DisplayStream stream;
    vsthost::ProcessBuffers buffers({}, {2}, kBlockSamples);
    std::vector<Sample> samples;
    const Clock::time_point start = Clock::now();
    // Rows print a column only for counts the platform keeps, matching the header printed from
    // kinds.
    auto sample = [&](double songMinute, const char* phase) {
        offscreen->readOffscreenPixels(pixels.data(), size.getWidth(), size.getHeight(),
                                       size.getWidth());
        samples.push_back({songMinute, phase,
                           std::chrono::duration<double>(Clock::now() - start).count(),
                           bench::sampleProcessFigures(), hashPixels(pixels)});
        const Sample& s = samples.back();
        std::printf("%8.1f  %-9s %9.1f %12.1f", s.songMinute, s.phase, s.wallSeconds,
                    double(s.figures.memoryBytes) / 1024.0);
        for (const Count& count : kCounts)
            if (kept(count, s.figures))
                std::printf(" %8d", s.figures.*count.figure);
        std::printf("   %08x\n", s.pictureHash);
        std::fflush(stdout);
    };

    // One first sample decides which columns exist and whether the liveness warnings apply.
    const bench::ProcessFigures kinds = bench::sampleProcessFigures();
    if (kinds.handles >= 0 && !bench::handleCountIsLive())
        std::printf("note: this system's handle count does not follow handles opened and "
                    "closed; its figures prove nothing\n");
    if (kinds.gdiObjects >= 0 && !bench::gdiCountIsLive())
        std::printf("note: this system's GDI object count does not follow objects made and "
                    "deleted; its figures prove nothing\n");
    std::printf("%8s  %-9s %9s %12s", "song min", "phase", "wall s", "memory KB");
    for (const Count& count : kCounts)
        if (kept(count, kinds))
            std::printf(" %8s", count.name);
    std::printf("   %s\n", "picture");
    sample(0, "start");

    // With the defaults, 30 fast minutes are 79,380,000 samples and 10 real-time minutes add
    // 26,460,000 more.
    const int64_t fastSamples = int64_t(options.songMinutes * double(kSamplesPerMinute));
    const int64_t totalSamples =
        fastSamples + int64_t(options.realtimeMinutes * double(kSamplesPerMinute));
    int64_t songSamples = 0;
    int64_t block = 0;
    Clock::time_point realtimeStart{};
    int64_t realtimeFirstSample = 0;
    while (songSamples < totalSamples) {
        const bool realtime = songSamples >= fastSamples;
        // A default time point means real time has not begun; the first real-time block records
        // the wall clock and the sample count there.
        if (realtime && realtimeStart == Clock::time_point{}) {
            realtimeStart = Clock::now();
            realtimeFirstSample = songSamples;
        }
        stream.fill(block);
        ProcessData& data = buffers.prepare(kBlockSamples, stream.events, stream.changes);
        plugin->processor()->process(data);
        songSamples += kBlockSamples;
        // The editor advances one frame after every third block, cycling through the 33, 33, 34 ms
        // steps.
        if (block % kBlocksPerFrame == kBlocksPerFrame - 1)
            offscreen->advanceOffscreen(kFrameMilliseconds[(block / kBlocksPerFrame) % 3]);
        ++block;
        if (realtime) {
            // The due time is measured from the start of real time rather than summed from sleeps,
            // so rounding does not drift; when processing runs late, sleep_until returns at once.
            const auto due =
                realtimeStart +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                    double(songSamples - realtimeFirstSample) / kSampleRate));
            std::this_thread::sleep_until(due);
        }
        // A sample is taken when a block crosses a minute boundary, and once at the end: block
        // 5400 brings songSamples to 2,646,000, minute 1 against 0 before.
        const int64_t minuteBefore = (songSamples - kBlockSamples) / kSamplesPerMinute;
        if (songSamples / kSamplesPerMinute != minuteBefore || songSamples >= totalSamples)
            sample(double(songSamples) / double(kSamplesPerMinute),
                   realtime ? "real time" : "fast");
    }

    // The editor is detached and released before processing stops and the component is
    // deactivated.
    view->removed();
    view = nullptr;
    plugin->processor()->setProcessing(false);
    plugin->component()->setActive(false);

    // The first minute is warm-up (caches, the first pictures); growth counts from
    // its end, or from the start when the run is shorter.
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    // samples[1] is the end of the first minute only with more than two samples; a run of one
    // minute or less has just the start and end samples, and growth then counts from the start.
    const Sample& warm = samples.size() > 2 ? samples[1] : first;
    const double blocks = double(block);
    std::printf("\n%.0f blocks of %d samples, %.1f s of song time in %.1f s of wall time\n", blocks,
                kBlockSamples, double(songSamples) / kSampleRate, last.wallSeconds);
    // A negative growth, memory shrinking after warm-up, always passes the bound.
    const int64_t memoryGrowth = last.figures.memoryBytes - warm.figures.memoryBytes;
    std::printf("memory: %+.1f KB from the start, %+.1f KB after warm-up (bound %.0f KB)\n",
                double(last.figures.memoryBytes - first.figures.memoryBytes) / 1024.0,
                double(memoryGrowth) / 1024.0, options.boundMegabytes * 1024.0);
    bool flat = true;
    // The bound is in mebibytes: the default 2 gives 2,097,152 bytes.
    if (double(memoryGrowth) > options.boundMegabytes * 1024.0 * 1024.0) {
        std::printf("FAIL: memory grew beyond the bound\n");
        flat = false;
    }
    for (const Count& count : kCounts) {
        if (!kept(count, last.figures))
            continue;
        // The highest count from warm-up on is found by address within the vector and is only
        // reported, not judged.
        int highest = warm.figures.*count.figure;
        for (const Sample& s : samples)
            if (&s >= &warm)
                highest = std::max(highest, s.figures.*count.figure);
        const int growth = last.figures.*count.figure - warm.figures.*count.figure;
        std::printf("%s: %+d from the start, %+d after warm-up (highest after it %d)\n", count.name,
                    last.figures.*count.figure - first.figures.*count.figure, growth, highest);
        // Any rise at all, even one handle from warm-up to the last sample, fails the run.
        if (growth > 0) {
            std::printf("FAIL: %s grew\n", count.name);
            flat = false;
        }
    }
    if (flat)
        std::printf("flat\n");
    return flat ? 0 : 1;
}
